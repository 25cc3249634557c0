#include "Testing/MachineTest.h"

#include <cstdlib>
#include <filesystem>

#include "AppKit/NSEventRouter.h"
#include "Dispatch/Clock.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSBundle.h"

namespace mac::test {

namespace {
// 2026-12-15 09:00:00 UTC: a fixed moment, so dates in tests do not depend on the day they run.
constexpr double kTestEpoch = 1797325200.0;
}  // namespace

void MachineTest::SetUp() {
    DispatchGlobalDrain();
    RunLoop::main().reset();
    Clock::useVirtualTime(kTestEpoch);
    machine().reset();
    // Input reaches a process through AppKit's router, as in every application, whichever
    // framework the test starts from.
    NSEventRouter::shared();
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvo-test-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) ? pattern : std::string();
    ASSERT_FALSE(root_.empty());
    useRootAndUser();
    std::filesystem::create_directories(host("/Users/tester/Library/Preferences"));
    std::filesystem::create_directories(host("/Applications"));
}

void MachineTest::useRootAndUser() {
    machine().setRoot(root_);
    machine().setConsoleUser("tester");
    machine().addUser({"tester", 501, "/Users/tester"});
}

void MachineTest::relaunch() {
    machine().reset();
    useRootAndUser();
    if (!mainBundle_.empty()) NSBundle::setMain(NSBundle::make(mainBundle_));
}

void MachineTest::TearDown() {
    DispatchGlobalDrain();
    RunLoop::main().reset();
    machine().reset();
    Clock::useRealTime();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

std::string MachineTest::host(const std::string& macPath) const { return sim::Machine::shared().hostPath(macPath); }

std::string MachineTest::home() const { return sim::Machine::shared().homeDirectory(); }

std::int32_t MachineTest::addApplication(const std::string& bundleIdentifier, bool current) {
    sim::Process process;
    process.bundleIdentifier = bundleIdentifier;
    process.isCurrent = current;
    return machine().addProcess(process);
}

std::string MachineTest::runAsBundle(const std::string& bundleIdentifier, Dictionary info) {
    std::string path = "/Applications/" + bundleIdentifier + ".app";
    info.set("CFBundleIdentifier", bundleIdentifier);
    mac::sim::installBundle(path, info);
    NSBundle::setMain(NSBundle::make(path));
    mainBundle_ = path;
    return path;
}

void MachineTest::runFor(double seconds) { RunLoop::main().runFor(seconds); }

bool MachineTest::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds) {
    return RunLoop::main().runUntil(condition, realTimeoutSeconds);
}

std::string BuildFolder() {
    const char* dir = std::getenv("ZORVO_BUILD_DIR");
    return dir ? dir : ZORVO_DEFAULT_BUILD_DIR;
}

}  // namespace mac::test
