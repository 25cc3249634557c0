#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ObjC/Value.h"

namespace kz {

// One child process run to its end on the calling thread, everything it wrote collected.
struct ChildRun {
    std::optional<std::string> launchError;  // why it could not start; then nothing else is set
    int status = 0;
    mac::Data output;       // standard output, and standard error too when they share a pipe
    mac::Data errorOutput;  // standard error when it has a pipe of its own

    // Starts the executable with the arguments; `sharedPipe` sends both outputs into one pipe.
    static ChildRun run(const std::string& path, const std::vector<std::string>& arguments, bool sharedPipe);
};

// The bytes as UTF-8 text trimmed of blanks and line ends at both ends; the empty text when they
// are not valid UTF-8.
std::string TrimmedUTF8(const mac::Data& bytes);

}  // namespace kz
