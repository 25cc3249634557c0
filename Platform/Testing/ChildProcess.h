#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mac::test {

// A program a test starts as a real child process: this process's environment with overrides (an
// empty value removes a variable), standard output and error collected through one pipe as they
// come, and every wait bounded in real time while the main run loop keeps running. A child still
// running when the object goes away is killed.
class ChildProcess {
public:
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Everything the child has printed so far.
    const std::string& output();
    // Runs the main loop until the condition holds; false when the real timeout passes first.
    bool waitFor(const std::function<bool()>& condition, double realTimeoutSeconds);
    bool waitForOutput(const std::string& text, double realTimeoutSeconds);
    // The exit status once the child has exited; absent on timeout or when a signal ended it.
    std::optional<int> waitForExit(double realTimeoutSeconds);
    bool hasExited();

private:
    void readAvailable();

    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
    bool exited_ = false;
    std::optional<int> status_;
};

}  // namespace mac::test
