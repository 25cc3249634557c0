#include "Testing/PrivateBus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Testing/ChildProcess.h"

namespace mac::test {

namespace {
// The process's state letter ('R', 'S', 'T' stopped, 'Z' zombie ...), 0 when it is gone.
char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the command, which is in parentheses and may hold any character.
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}
}  // namespace

PrivateBus::PrivateBus(const std::string& socketPath) : socketPath_(socketPath) {
    std::vector<std::string> arguments{"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"};
    if (!socketPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(socketPath, ec);
        arguments.push_back("--address=unix:path=" + socketPath);
    }
    // The daemon forks away; what stays is the address and the pid its launcher prints.
    ChildProcess launcher("/usr/bin/dbus-daemon", arguments);
    if (launcher.waitForExit(10) != 0) return;
    const std::string& text = launcher.output();
    auto newline = text.find('\n');
    if (newline == std::string::npos) return;
    address_ = text.substr(0, newline);
    pid_ = static_cast<pid_t>(std::atoi(text.c_str() + newline + 1));
    if (pid_ <= 0) address_.clear();
}

PrivateBus::~PrivateBus() { stop(); }

void PrivateBus::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Not our child (it forked away from the launcher): wait until it has gone from the process table,
    // or is a zombie that only waits for its adopter to reap it.
    for (int i = 0; i < 500 && kill(pid_, 0) == 0 && stateOf(pid_) != 'Z'; ++i) usleep(2000);
    pid_ = -1;
    if (!socketPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(socketPath_, ec);
    }
}

void PrivateBus::halt(bool halted) {
    if (pid_ <= 0) return;
    kill(pid_, halted ? SIGSTOP : SIGCONT);
    // The signal takes effect a little later: from the return on, nothing more is routed.
    for (int i = 0; halted && i < 500 && stateOf(pid_) != 'T'; ++i) usleep(1000);
}

}  // namespace mac::test
