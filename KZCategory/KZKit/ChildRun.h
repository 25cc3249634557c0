#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Value.h"

namespace kz {

// How a child's standard streams are tied.
enum class ChildStreams {
    separatePipes,  // output and error into pipes of their own; input this process's
    sharedPipe,     // output and error into one pipe; input this process's
    outputOnly,     // output into a pipe; input and error the null device
};

// One child process run to its end on the calling thread, what it wrote collected: the first
// 16 MiB of each stream, the rest read and dropped (the platform's pipes keep no more), and counted.
struct ChildRun {
    std::optional<std::string> launchError;  // why it could not start; then nothing else is set
    int status = 0;
    mac::Data output;       // standard output, and standard error too when they share a pipe
    mac::Data errorOutput;  // standard error when it has a pipe of its own
    std::uint64_t outputDropped = 0, errorOutputDropped = 0;

    static ChildRun run(const std::string& path, const std::vector<std::string>& arguments, ChildStreams streams);
};

// A path as a program's argument: one that starts with "-" gets "./" before it, so that the program
// never reads it as an option; the same file either way.
std::string PathArgument(const std::string& path);

// The bytes as UTF-8 text trimmed of blanks and line ends at both ends; the empty text when they
// are not valid UTF-8. When `dropped` bytes followed them, a last line says so.
std::string TrimmedUTF8(const mac::Data& bytes, std::uint64_t dropped = 0);

}  // namespace kz
