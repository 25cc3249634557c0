#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/FileHandle.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace mac {

// A channel from a child process's output. The process drains it while it runs, so a child that
// writes a lot never stalls on a full pipe, and reading after the child ended loses nothing of what
// it kept: the first kMaxKeptBytes. Whatever a child writes beyond them is read and dropped, and
// counted, so that no child can make this process hold more.
class Pipe : public NSObject {
    MAC_OBJECT(Pipe)
public:
    static constexpr std::size_t kMaxKeptBytes = std::size_t{16} << 20;

    static std::shared_ptr<Pipe> make() { return alloc<Pipe>(); }

    // What was written into the pipe, up to kMaxKeptBytes, once every writer has closed it (the
    // child and whatever it handed the pipe to). A pipe no process was started with reads as empty
    // at once.
    Data readDataToEndOfFile();
    // The bytes written beyond the kept ones, once every writer has closed the pipe.
    std::uint64_t droppedByteCount();

private:
    friend class Process;
    struct Buffer;
    Pipe();
    std::shared_ptr<Buffer> buffer_;
};

// What a pipe kept of a child's output, as text for whoever reads it: unchanged when nothing was
// dropped; otherwise without a UTF-8 character the cut left incomplete at its end, and with a last
// line that says how many bytes were dropped after it.
std::string KeptOutputText(const Data& kept, std::uint64_t droppedBytes);

// Where a child's output stream goes: where this process's goes (nothing set), a pipe, or a file handle.
using ProcessOutput = std::variant<std::monostate, std::shared_ptr<Pipe>, std::shared_ptr<FileHandle>>;

// A child process (NSTask), started with posix_spawn. The executable and the working folder are Mac
// paths mapped through the machine's root; arguments pass unchanged. Without an environment of its
// own the child gets this process's environment as the machine shows it, and on a machine with a
// root also the root's "/usr/bin" (the stand-in programs) first on its PATH and the console user's
// home folder as HOME. Standard input is this process's unless a file handle is given (with the
// null device the child reads an end of file at once).
class Process : public NSObject {
    MAC_OBJECT(Process)
public:
    using Environment = std::map<std::string, std::string>;

    static std::shared_ptr<Process> make() { return alloc<Process>(); }

    std::optional<URL> executableURL() const;
    void setExecutableURL(const URL& url) { launchPath_ = url.path(); }
    const std::string& launchPath() const { return launchPath_; }
    void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::optional<Environment>& environment() const { return environment_; }
    void setEnvironment(std::optional<Environment> environment) { environment_ = std::move(environment); }
    // Empty: the working folder of this process.
    const std::string& currentDirectoryPath() const { return currentDirectory_; }
    void setCurrentDirectoryPath(std::string path) { currentDirectory_ = std::move(path); }
    std::optional<URL> currentDirectoryURL() const;
    void setCurrentDirectoryURL(const URL& url) { currentDirectory_ = url.path(); }
    const std::shared_ptr<FileHandle>& standardInput() const { return standardInput_; }
    void setStandardInput(std::shared_ptr<FileHandle> handle) { standardInput_ = std::move(handle); }
    const ProcessOutput& standardOutput() const { return standardOutput_; }
    void setStandardOutput(std::shared_ptr<Pipe> pipe) { standardOutput_ = std::move(pipe); }
    void setStandardOutput(std::shared_ptr<FileHandle> handle) { standardOutput_ = std::move(handle); }
    const ProcessOutput& standardError() const { return standardError_; }
    void setStandardError(std::shared_ptr<Pipe> pipe) { standardError_ = std::move(pipe); }
    void setStandardError(std::shared_ptr<FileHandle> handle) { standardError_ = std::move(handle); }

    // Starts the child. False, with the reason as macOS words it in `error`, when the executable or
    // the working folder is missing or cannot be used, or the process was already started; also when
    // a path, an argument or the environment holds a NUL character, which would cut it short.
    bool run(std::string* error = nullptr);
    // Blocks until the child has ended; returns at once when it was never started.
    void waitUntilExit();
    bool isRunning() const;
    // The exit code, or the signal number when a signal ended the child; 0 before it ended.
    int terminationStatus() const;
    std::int32_t processIdentifier() const { return pid_; }

private:
    struct Exit;
    Process();
    bool check(std::string* error) const;

    std::string launchPath_;
    std::vector<std::string> arguments_;
    std::optional<Environment> environment_;
    std::string currentDirectory_;
    std::shared_ptr<FileHandle> standardInput_;
    ProcessOutput standardOutput_;
    ProcessOutput standardError_;
    std::int32_t pid_ = 0;
    std::shared_ptr<Exit> exit_;
};

}  // namespace mac
