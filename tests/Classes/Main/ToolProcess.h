#pragma once

#include <sys/types.h>


#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Testing/ChildProcess.h"

namespace zorvo::test {

// The built tool started as a real child process with its own environment, its standard output and
// error read through one pipe. Every wait is bounded in real time; a child still running when the
// object goes away is killed.
class ToolProcess {
public:
    static std::string executable();

    // `environment` adds to (or, with an empty value, removes from) this process's environment.
    explicit ToolProcess(const std::map<std::string, std::string>& environment);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return child_.started(); }

    // Reads output until a line holding `text` arrives; false on timeout or when the tool has ended.
    bool waitForLine(const std::string& text, double timeoutSeconds = 20);
    // The exit status once the child has exited (reading its output meanwhile); absent on timeout
    // or when it died of a signal.
    std::optional<int> waitForExit(double timeoutSeconds = 20) { return child_.waitForExit(timeoutSeconds); }
    // The complete lines printed so far.
    std::vector<std::string> lines();
    // Everything printed so far, for failure messages.
    std::string output() { return child_.output(); }

private:
    mac::test::ChildProcess child_;
};

// A D-Bus session bus of one test's own, so that the tool's fixed notice names posted by one test
// never reach the processes of another test running at the same time.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the bus could not be started.
    const std::string& address() const { return address_; }

private:
    std::string address_;
    pid_t pid_ = -1;  // the daemon, which forks away from its launcher
};

// The running instances of the tool whose machine root is `root` (from their environment).
std::vector<pid_t> ToolInstancesWithRoot(const std::string& root);

// Runs a program to its end with the given arguments; its exit status, absent when it could not run.
std::optional<int> RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment = {}, double timeoutSeconds = 20);

// Posts a distributed notification on the bus from another process, as the sibling applications do.
bool PostFromAnotherProcess(const std::string& busAddress, const std::string& name);

}  // namespace zorvo::test
