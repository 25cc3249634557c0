#include "Classes/Main/ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Testing/MachineTest.h"

extern char** environ;

namespace zorvo::test {

namespace {

using Clock = std::chrono::steady_clock;

double secondsLeft(Clock::time_point end) { return std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count()); }

Clock::time_point deadline(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> all;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : overrides) {
        if (value.empty())
            all.erase(name);
        else
            all[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : all) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& t : texts) result.push_back(t.data());
    result.push_back(nullptr);
    return result;
}

pid_t spawn(const std::string& path, std::vector<std::string> arguments, std::vector<std::string> environment, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    arguments.insert(arguments.begin(), path);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child's exit, or for output on `outputFd` (handed to `onOutput`), until `end`.
std::optional<int> reap(pid_t pid, Clock::time_point end, int outputFd = -1, const std::function<bool()>& onOutput = nullptr) {
    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> result;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) result = WEXITSTATUS(status);
            break;
        }
        if (done < 0 || secondsLeft(end) <= 0) break;
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {outputFd, POLLIN, 0}};
        int count = outputFd >= 0 ? 2 : 1;
        if (poll(fds, count, static_cast<int>(secondsLeft(end) * 1000) + 1) > 0 && count == 2 && fds[1].revents && onOutput &&
            !onOutput())
            outputFd = -1;
    }
    if (pidFd >= 0) close(pidFd);
    return result;
}

}  // namespace

std::string ToolProcess::executable() { return mac::test::BuildFolder() + "/ZorvoTool.app/Contents/MacOS/ZorvoTool"; }

ToolProcess::ToolProcess(const std::map<std::string, std::string>& environment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = spawn(executable(), {}, mergedEnvironment(environment), fds[1]);
    close(fds[1]);
    fd_ = fds[0];
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
}

bool ToolProcess::readSome(double seconds) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
    return readAvailable();
}

bool ToolProcess::readAvailable() {
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (auto newline = pending_.find('\n'); newline != std::string::npos; newline = pending_.find('\n')) {
        lines_.push_back(pending_.substr(0, newline));
        pending_.erase(0, newline + 1);
    }
    return true;
}

bool ToolProcess::waitForLine(const std::string& text, double timeoutSeconds) {
    auto end = deadline(timeoutSeconds);
    for (std::size_t checked = 0;;) {
        for (; checked < lines_.size(); ++checked)
            if (lines_[checked].find(text) != std::string::npos) return true;
        if (secondsLeft(end) <= 0 || !readSome(secondsLeft(end))) return false;
    }
}

std::optional<int> ToolProcess::waitForExit(double timeoutSeconds) {
    if (status_ || pid_ <= 0) return status_;
    status_ = reap(pid_, deadline(timeoutSeconds), fd_, [this] { return readAvailable(); });
    // What the child wrote just before it ended. A second instance it started may keep the pipe
    // open, so this does not wait for the end of the output.
    if (status_)
        while (fd_ >= 0 && readSome(0)) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
        }
    return status_;
}

std::string ToolProcess::output() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all + pending_;
}

std::optional<int> RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment, double timeoutSeconds) {
    pid_t pid = spawn(path, arguments, mergedEnvironment(environment), -1);
    if (pid <= 0) return std::nullopt;
    auto status = reap(pid, deadline(timeoutSeconds));
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

bool PostFromAnotherProcess(const std::string& busAddress, const std::string& name) {
    return RunProgram(mac::test::BuildFolder() + "/tools/zorvo-post", {name}, {{"DBUS_SESSION_BUS_ADDRESS", busAddress}}) == 0;
}

PrivateBus::PrivateBus() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The daemon forks away; what stays is the address and the pid it prints.
    pid_t launcher = spawn("/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"},
                           mergedEnvironment({}), fds[1]);
    close(fds[1]);
    std::string text;
    if (launcher > 0) {
        reap(launcher, deadline(10));
        char buffer[512];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    auto newline = text.find('\n');
    if (newline == std::string::npos) return;
    address_ = text.substr(0, newline);
    pid_ = static_cast<pid_t>(std::atoi(text.c_str() + newline + 1));
    if (pid_ <= 0) address_.clear();
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
}

std::vector<pid_t> ToolInstancesWithRoot(const std::string& root) {
    std::error_code ec;
    auto tool = std::filesystem::canonical(ToolProcess::executable(), ec);
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path() / "exe", linkError) != tool) continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == "ZORVO_ROOT=" + root) {
                found.push_back(static_cast<pid_t>(std::stoi(name)));
                break;
            }
        }
    }
    return found;
}

}  // namespace zorvo::test
