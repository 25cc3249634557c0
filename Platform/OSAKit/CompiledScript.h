#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/FileHandle.h"
#include "Foundation/NSError.h"
#include "ObjC/Value.h"
#include "OSAKit/NSAppleEventDescriptor.h"

namespace mac {

// There is no AppleScript on Linux. A compiled script here is a text file whose first line is the
// signature below and whose body is a bash script; its handlers are the shell functions the body
// defines, and "run" is the run handler. A handler's standard output, less one final line end, is
// its result; a failing exit status is a script error, with the standard error as its message.
// Calls go through an argument vector, never a composed command line, and only functions the
// file itself defines can be called. Lines outside functions run whenever the script is loaded,
// as property initialisers do. Only a regular file of at most kMaxBytes is read, at each load and
// each call. A handler's output and error are kept up to the platform's pipe bound; a result cut
// there ends with a line that says so.
class CompiledScript {
public:
    static constexpr const char* signature = "#@osa-script 1";
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{8} << 20;

    // AppleScript's error numbers for what can go wrong here.
    static constexpr std::int64_t fileNotFound = -43;
    static constexpr std::int64_t coercionFailed = -1700;
    static constexpr std::int64_t eventNotHandled = -1708;
    static constexpr std::int64_t notACompiledScript = -1752;
    static constexpr std::int64_t generalError = -2700;

    struct Failure {
        std::int64_t number = generalError;
        std::string message;
    };

    // Loads the file at the Mac path: absent, with the failure, when it is missing, is no compiled
    // script, or its body fails to load.
    static std::optional<CompiledScript> load(const std::string& macPath, Failure* failure);

    const std::string& path() const { return path_; }
    const std::vector<std::string>& handlers() const { return handlers_; }

    // Handles an event: the subroutine event calls its named handler with the items of its direct
    // parameter as arguments; no event runs the run handler. The result, or the failure.
    NSAppleEventDescriptor::Descriptor handle(const NSAppleEventDescriptor::Descriptor& event, Failure* failure) const;

    // The error-information dictionary NSAppleScript reports a failure with, and the error a user
    // script task reports it as.
    static Dictionary errorInfo(const Failure& failure);
    static std::shared_ptr<NSError> error(const Failure& failure);

private:
    CompiledScript(std::string path, std::vector<std::string> handlers) : path_(std::move(path)), handlers_(std::move(handlers)) {}
    // The file, open for reading, when it is a compiled script of bounded size; else the failure.
    static std::shared_ptr<FileHandle> open(const std::string& macPath, Failure* failure);
    NSAppleEventDescriptor::Descriptor call(const std::string& handler, const std::vector<std::string>& arguments, Failure* failure) const;

    std::string path_;
    std::vector<std::string> handlers_;
};

}  // namespace mac
