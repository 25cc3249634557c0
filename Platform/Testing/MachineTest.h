#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Foundation/MachineBundles.h"
#include "ObjC/Value.h"
#include "Sim/Machine.h"

namespace mac::test {

// Every test gets a fresh simulated machine: its own temporary root folder with a console user and
// home folder, virtual time, and an empty main run loop.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sim::Machine& machine() { return sim::Machine::shared(); }
    const std::string& rootFolder() const { return root_; }
    // Host path of a Mac path on this machine.
    std::string host(const std::string& macPath) const;
    std::string home() const;

    // A running application on the machine; `current` makes it this very process (the tool).
    std::int32_t addApplication(const std::string& bundleIdentifier, bool current = false);
    // Installs "/Applications/<identifier>.app" with the given Info.plist entries and makes it the
    // main bundle for the rest of the test. Returns its path.
    std::string runAsBundle(const std::string& bundleIdentifier, Dictionary info = {});

    // A new launch on the same machine: a reset (process-wide values are worked out again, running
    // processes and settings are gone) that keeps the root folder, its files, the console user and
    // the main bundle runAsBundle chose.
    void relaunch();

    // Advances virtual time, running everything that falls due.
    void runFor(double seconds);
    // Runs the main loop until the condition holds; waits in real time for other threads and processes.
    bool runUntil(const std::function<bool()>& condition, double realTimeoutSeconds = 10);

private:
    void useRootAndUser();
    std::string root_;
    std::string mainBundle_;
};

// The build folder (stand-in programs, the assembled bundle): from the environment ctest sets.
std::string BuildFolder();

}  // namespace mac::test
