/*
 * Launches a program on the simulated machine and collects its output and exit status. check
 * validates the paths, arguments and environment. run then maps everything to host paths and
 * starts the child with posix_spawn, wiring each standard stream to a FileHandle or a Pipe. Each
 * distinct Pipe gets one OS pipe, which a detached thread drains into the Pipe's shared Buffer up
 * to kMaxKeptBytes. Another detached thread reaps the child into the shared Exit. Pipe readers
 * block until their drain thread reaches end of file, and a Process launches at most once because
 * exit_ is set by a successful run.
 */
#include "Foundation/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(Pipe, NSObject)
MAC_OBJECT_IMPL(Process, NSObject)

// Shared with the thread that drains the pipe, which may outlive the objects.
struct Pipe::Buffer {
    std::mutex mutex;
    std::condition_variable changed;
    Data data;
    // Bytes read past the kMaxKeptBytes cap, counted but not kept.
    std::uint64_t dropped = 0;
    // Set by run before the drain thread starts; readers of a Pipe that was never started return
    // at once.
    bool started = false;
    bool closed = false;
};

// Shared with the thread that reaps the child.
struct Process::Exit {
    std::mutex mutex;
    std::condition_variable changed;
    bool exited = false;
    // The exit code, or the signal number when the child was killed by a signal.
    int status = 0;
};

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string missing(const std::string& path) { return "The file “" + fileName(path) + "” doesn’t exist."; }

std::string notPermitted(const std::string& path) {
    return "The file “" + fileName(path) + "” couldn’t be opened because you don’t have permission to view it.";
}

// A child started on a machine with a root sees what a Mac child sees: the stand-in programs of the
// root's "/usr/bin" first on its search path, and the console user's home (its real folder) as home.
Process::Environment childEnvironment(const sim::Machine& machine) {
    Process::Environment environment = machine.environment();
    std::string root = machine.root();
    // With no root, the machine's environment is passed on unchanged.
    if (root.empty()) return environment;
    std::string& path = environment["PATH"];
    // For root "/r" and an empty or absent PATH, this gives "/r/usr/bin:/usr/bin:/bin"; operator[]
    // creates PATH when it is missing.
    path = root + "/usr/bin:" + (path.empty() ? std::string("/usr/bin:/bin") : path);
    environment["HOME"] = machine.hostPath(machine.homeDirectory());
    return environment;
}

}  // namespace

Pipe::Pipe() : buffer_(std::make_shared<Buffer>()) {}

Data Pipe::readDataToEndOfFile() {
    std::unique_lock lock(buffer_->mutex);
    // Returns at once if the pipe was never attached to a launched process; otherwise waits for
    // the drain thread to close, then returns a copy of what was kept.
    buffer_->changed.wait(lock, [&] { return !buffer_->started || buffer_->closed; });
    return buffer_->data;
}

std::uint64_t Pipe::droppedByteCount() {
    std::unique_lock lock(buffer_->mutex);
    buffer_->changed.wait(lock, [&] { return !buffer_->started || buffer_->closed; });
    return buffer_->dropped;
}

// Only when bytes were dropped, this trims a UTF-8 character split by the cap and appends a note.
// Example: for a text ending in E2 82, the loop steps back over 82 to the lead E2, which needs 3
// bytes but has 2, so both are cut.
std::string KeptOutputText(const Data& kept, std::uint64_t droppedBytes) {
    std::string text(kept.begin(), kept.end());
    if (droppedBytes == 0) return text;
    // A character cut short: its lead byte announces more continuation bytes than follow it.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t continuation = text.size();
    while (continuation > 0 && text.size() - continuation < 3 && (byte(continuation - 1) & 0xc0) == 0x80) --continuation;
    if (continuation > 0 && byte(continuation - 1) >= 0xc0) {
        std::size_t lead = continuation - 1;
        std::size_t length = byte(lead) >= 0xf0 ? 4 : byte(lead) >= 0xe0 ? 3 : 2;
        if (text.size() - lead < length) text.resize(lead);
    }
    return text + "\n[output cut: " + std::to_string(droppedBytes) + " bytes after the first " + std::to_string(Pipe::kMaxKeptBytes >> 20) +
           " MiB dropped]";
}

Process::Process() = default;

std::optional<URL> Process::executableURL() const {
    if (launchPath_.empty()) return std::nullopt;
    return URL::fileURL(launchPath_);
}

std::optional<URL> Process::currentDirectoryURL() const {
    if (currentDirectory_.empty()) return std::nullopt;
    return URL::fileURL(currentDirectory_, true);
}

bool Process::check(std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // exit_ exists only after a successful spawn, so a second launch is refused.
    if (exit_) return fail("The process has already been launched.");
    if (launchPath_.empty()) return fail("No executable was given to the process.");
    // The kernel takes each of these as a C string: a NUL would silently end it early.
    auto holdsNUL = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    const std::string cannotReceive = " holds a NUL character, which no program can receive.";
    if (holdsNUL(launchPath_)) return fail("The executable's path" + cannotReceive);
    if (holdsNUL(currentDirectory_)) return fail("The working folder's path" + cannotReceive);
    if (std::any_of(arguments_.begin(), arguments_.end(), holdsNUL)) return fail("An argument" + cannotReceive);
    if (environment_ && std::any_of(environment_->begin(), environment_->end(),
                                    [&](const auto& entry) { return holdsNUL(entry.first) || holdsNUL(entry.second); }))
        return fail("The environment" + cannotReceive);
    auto& machine = sim::Machine::shared();
    std::string executable = machine.hostPath(launchPath_);
    struct stat info {};
    // A missing file gives the "doesn't exist" message; a folder or a non-executable file gives
    // the permission message.
    if (stat(executable.c_str(), &info) != 0) return fail(missing(launchPath_));
    if (S_ISDIR(info.st_mode) || access(executable.c_str(), X_OK) != 0) return fail(notPermitted(launchPath_));
    if (!currentDirectory_.empty()) {
        std::error_code ec;
        // The error_code overload does not throw, so an unreadable folder is reported as missing.
        if (!std::filesystem::is_directory(machine.hostPath(currentDirectory_), ec)) return fail(missing(currentDirectory_));
    }
    return true;
}

bool Process::run(std::string* error) {
    // The same checks run again here, so run never spawns what check would reject.
    if (!check(error)) return false;
    auto& machine = sim::Machine::shared();
    std::string executable = machine.hostPath(launchPath_);

    // argv[0] is the Mac path the caller gave, not the host path that is executed.
    std::vector<std::string> argv{launchPath_};
    argv.insert(argv.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> args;
    // These pointers point into argv and env, which must stay alive until posix_spawn returns.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    // A caller-set environment replaces the machine-derived one entirely.
    for (const auto& [name, value] : environment_ ? *environment_ : childEnvironment(machine)) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!currentDirectory_.empty()) posix_spawn_file_actions_addchdir_np(&actions, machine.hostPath(currentDirectory_).c_str());
    // One OS pipe per Pipe object, so output and error sent to the same Pipe stay interleaved.
    struct Channel {
        std::shared_ptr<Pipe> pipe;
        int fds[2];
    };
    std::vector<Channel> channels;
    bool pipesOK = true;
    if (standardInput_) posix_spawn_file_actions_adddup2(&actions, standardInput_->fileDescriptor(), STDIN_FILENO);
    // A null FileHandle or Pipe adds no action, so the child inherits the parent's stream.
    for (const auto& [output, target] : {std::pair{&standardOutput_, STDOUT_FILENO}, std::pair{&standardError_, STDERR_FILENO}}) {
        if (auto* handle = std::get_if<std::shared_ptr<FileHandle>>(output)) {
            if (*handle) posix_spawn_file_actions_adddup2(&actions, (*handle)->fileDescriptor(), target);
            continue;
        }
        auto* piped = std::get_if<std::shared_ptr<Pipe>>(output);
        if (!piped || !*piped) continue;
        const auto& pipe = *piped;
        // Output and error aimed at the same Pipe share one channel and so one write end.
        auto same = std::find_if(channels.begin(), channels.end(), [&pipe](const Channel& c) { return c.pipe == pipe; });
        if (same == channels.end()) {
            Channel channel{pipe, {-1, -1}};
            // O_CLOEXEC keeps the raw pipe ends out of the child; dup2 gives the child its own
            // copy without the flag.
            if (pipe2(channel.fds, O_CLOEXEC) != 0) {
                pipesOK = false;
                // On failure, spawned takes errno from pipe2 and the spawn is skipped.
                break;
            }
            channels.push_back(channel);
            same = std::prev(channels.end());
        }
        posix_spawn_file_actions_adddup2(&actions, same->fds[1], target);
    }

    pid_t pid = 0;
    int spawned = pipesOK ? posix_spawn(&pid, executable.c_str(), &actions, nullptr, args.data(), envp.data()) : errno;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the drain thread would never see end of file.
    for (auto& channel : channels) close(channel.fds[1]);
    if (spawned != 0) {
        for (auto& channel : channels) close(channel.fds[0]);
        // posix_spawn returns its error number rather than setting errno; ENOENT and EACCES reuse
        // check's messages.
        if (error) *error = spawned == ENOENT ? missing(launchPath_) : spawned == EACCES ? notPermitted(launchPath_) : std::strerror(spawned);
        return false;
    }

    pid_ = pid;
    exit_ = std::make_shared<Exit>();
    for (auto& channel : channels) {
        auto buffer = channel.pipe->buffer_;
        {
            std::lock_guard lock(buffer->mutex);
            // Marking started before the thread exists makes a reader that calls right after run
            // wait instead of seeing empty data.
            buffer->started = true;
        }
        // The thread holds its own shared_ptr to the buffer, so the buffer outlives the Pipe and
        // Process if needed.
        std::thread([fd = channel.fds[0], buffer] {
            std::uint8_t chunk[65536];
            for (;;) {
                ssize_t n = read(fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                // Zero means end of file; any other error also ends draining.
                if (n <= 0) break;
                std::lock_guard lock(buffer->mutex);
                // min stops the subtraction from going below zero. Example: with 100 bytes of room
                // and a 65536-byte read, 100 bytes are kept and 65436 are added to dropped.
                std::size_t room = Pipe::kMaxKeptBytes - std::min(buffer->data.size(), Pipe::kMaxKeptBytes);
                std::size_t kept = std::min(room, static_cast<std::size_t>(n));
                buffer->data.insert(buffer->data.end(), chunk, chunk + kept);
                buffer->dropped += static_cast<std::size_t>(n) - kept;
            }
            close(fd);
            std::lock_guard lock(buffer->mutex);
            buffer->closed = true;
            buffer->changed.notify_all();
        }).detach();
    }
    std::thread([pid, exit = exit_] {
        int status = 0;
        // waitpid is retried only when interrupted by a signal.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(exit->mutex);
        exit->exited = true;
        exit->status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
        exit->changed.notify_all();
    }).detach();
    return true;
}

void Process::waitUntilExit() {
    // A process that was never launched returns at once.
    if (!exit_) return;
    std::unique_lock lock(exit_->mutex);
    exit_->changed.wait(lock, [&] { return exit_->exited; });
}

bool Process::isRunning() const {
    if (!exit_) return false;
    std::lock_guard lock(exit_->mutex);
    return !exit_->exited;
}

int Process::terminationStatus() const {
    // This reads 0 both before launch and while the child is still running.
    if (!exit_) return 0;
    std::lock_guard lock(exit_->mutex);
    return exit_->status;
}

}  // namespace mac
