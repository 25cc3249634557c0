#pragma once

#include <sys/types.h>

#include <string>

namespace mac::test {

// A D-Bus session bus of one test's own, so that the fixed notice names posted by one test never
// reach the processes of another test running at the same time. Given a socket path, the bus
// listens there, so that a test can stop it and start another at the same address.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& socketPath = "");
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the bus could not be started.
    const std::string& address() const { return address_; }
    // Ends the bus, as a bus that crashes ends: its clients lose their connection.
    void stop();
    // Halts the bus, or lets it go on: halted, it keeps its clients' connections and routes nothing,
    // as a bus that hangs.
    void halt(bool halted);

private:
    std::string address_;
    std::string socketPath_;
    pid_t pid_ = -1;  // the daemon, which forks away from its launcher
};

}  // namespace mac::test
