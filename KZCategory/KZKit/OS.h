#pragma once

#include <string>

#include "Foundation/ProcessInfo.h"

namespace kz {

// Questions about the running macOS release. Versions given as text ("15.3", "10.15.7") are read
// part by part: empty pieces and pieces that are not decimal numbers are skipped, missing minor and
// patch numbers are 0, and a text without any number is no version (the tests then answer false).
struct OS {
    OS() = delete;

    // Release 26 or later; worked out once per launch.
    static bool is26OrLater();
    // "major.minor.patch" of the running release ("26.0.0"); worked out once per launch.
    static std::string currentVersion();
    // The running release is at least the version.
    static bool sameOrLater(const std::string& version);
    // min <= running < max.
    static bool between(const std::string& min, const std::string& max);
};

// Versions compare major first, then minor, then patch.
bool operator==(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b);
bool operator<(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b);
bool operator<=(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b);
bool operator>(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b);
bool operator>=(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b);

}  // namespace kz
