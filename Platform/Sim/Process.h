#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sim/MenuBar.h"

namespace mac::sim {

// One running application as the window server and Launch Services know it.
struct Process {
    std::int32_t pid = 0;
    std::string bundleIdentifier;  // empty: the process has none
    std::string bundlePath;        // Mac path of its bundle; empty for bare executables
    std::string localizedName;
    std::int64_t activationPolicy = 0;  // 0 regular, 1 accessory, 2 prohibited
    bool finishedLaunching = true;
    bool terminated = false;
    bool hidden = false;
    // What a quit request does: the application quits, refuses, or asks the user (to save) and
    // stays running because the user cancels.
    enum class TerminateOutcome { quits, refuses, asksAndStays };
    TerminateOutcome terminateOutcome = TerminateOutcome::quits;
    bool isCurrent = false;  // this very process (the tool)
    std::vector<std::string> arguments;
    std::string executablePath;  // Mac path of a bare executable; a bundle names its own
    // False for a process that is no application (the window server itself): it may own windows,
    // but the workspace does not list it and no running-application object stands for it.
    bool isApplication = true;
    std::optional<std::vector<MenuItem>> menuBar;  // absent: the application has no menu bar
};

// A process as the machine hands it out: a shared, unchangeable record. A change makes a new record,
// so one handed out stays as it was when it was read, and handing it out copies nothing.
using ProcessRef = std::shared_ptr<const Process>;

}  // namespace mac::sim
