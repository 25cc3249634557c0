#pragma once

#include <sys/types.h>


#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Value.h"
#include "Testing/ChildProcess.h"
#include "Testing/PrivateBus.h"

namespace zorvo::test {

// The built tool started as a real child process with its own environment, its standard output and
// error read through one pipe. Every wait is bounded in real time; a child still running when the
// object goes away is killed.
class ToolProcess {
public:
    static std::string executable();

    // `environment` adds to (or, with an empty value, removes from) this process's environment.
    // When it names a ZORVO_RECORD file, the tool's record is read from there.
    explicit ToolProcess(const std::map<std::string, std::string>& environment);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return child_.started(); }

    // The exit status once the child has exited (reading its output meanwhile); absent on timeout
    // or when it died of a signal.
    std::optional<int> waitForExit(double timeoutSeconds = 20) { return child_.waitForExit(timeoutSeconds); }
    // The complete lines printed so far.
    std::vector<std::string> lines();
    // The tool's record so far, one dictionary per event, in order.
    std::vector<mac::Dictionary> records();
    // Reads output until the record holds the `occurrence`-th event of that name (1: the first);
    // absent on timeout or when the tool has ended without it.
    std::optional<mac::Dictionary> waitForRecord(const std::string& event, int occurrence = 1, double timeoutSeconds = 20);
    // Reads output until it holds `text`; false on timeout.
    bool waitForOutput(const std::string& text, double timeoutSeconds = 20) { return child_.waitForOutput(text, timeoutSeconds); }
    // Everything printed so far, for failure messages.
    std::string output() { return child_.output(); }

private:
    std::optional<mac::Dictionary> findRecord(const std::string& event, int occurrence);

    std::string recordFile_;
    mac::test::ChildProcess child_;
};

using mac::test::PrivateBus;

// The running instances of the tool whose machine root is `root` (from their environment).
std::vector<pid_t> ToolInstancesWithRoot(const std::string& root);

// Runs a program to its end with the given arguments; its exit status, absent when it could not run.
std::optional<int> RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment = {}, double timeoutSeconds = 20);

// Posts a distributed notification on the bus from another process, as the sibling applications do.
bool PostFromAnotherProcess(const std::string& busAddress, const std::string& name);

}  // namespace zorvo::test
