#include "Foundation/DistributedTransport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "Foundation/NSDistributedNotificationCenter.h"
#include "Testing/ChildProcess.h"
#include "Testing/MachineTest.h"
#include "Testing/PrivateBus.h"
#include "Testing/ZorvoPost.h"

using namespace mac;

namespace {

// The lines of what the transport said on standard error meanwhile.
class SaidLines {
public:
    SaidLines() { testing::internal::CaptureStderr(); }
    std::vector<std::string> take() {
        std::string text = testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        testing::internal::CaptureStderr();
        return lines;
    }
    ~SaidLines() { testing::internal::GetCapturedStderr(); }
};

class DistributedTransportTest : public test::MachineTest {
protected:
    DistributedTransport& transport = DistributedTransport::shared();
    std::string name = test::UniqueName("DistributedTransportTest");
    std::vector<std::shared_ptr<NSNotification>> heard;
    ObjectRef token;

    void observe() {
        token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
            name, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) { heard.push_back(n); });
    }
    // zorvo-post on the given bus, to its end.
    static int postFromAnotherProcess(const std::string& address, const std::vector<std::string>& arguments) {
        test::ChildProcess poster(test::BuildFolder() + "/tools/zorvo-post", arguments, {{"DBUS_SESSION_BUS_ADDRESS", address}});
        return poster.waitForExit(20).value_or(-1);
    }
    bool heardOnce() { return runUntil([&] { return !heard.empty(); }); }
};

TEST_F(DistributedTransportTest, AUserInfoOfAnyDepthFromAnotherProcessNeverStopsThisOne) {
    if (!test::ZorvoPost::busAvailable()) GTEST_SKIP() << "needs a session bus: DBUS_SESSION_BUS_ADDRESS is not set";
    // Used to crash every process on the bus, whatever the name: each parsed every user info, and
    // freeing the parsed tree recursed until the stack ran out.
    std::string file = rootFolder() + "/deep.plist";
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key>";
        for (int i = 0; i < 200000; ++i) out << "<array>";
        for (int i = 0; i < 200000; ++i) out << "</array>";
        out << "</dict></plist>";
    }
    observe();
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(postFromAnotherProcess(address, {test::UniqueName("DistributedTransportTest.unobserved"), "--plist-file", file}), 0);
    EXPECT_EQ(postFromAnotherProcess(address, {name, "--plist-file", file}), 0);
    ASSERT_TRUE(heardOnce());
    EXPECT_EQ(heard[0]->userInfo(), std::nullopt);
}

TEST_F(DistributedTransportTest, ALostBusIsFoundAgainWhenItComesBack) {
    const std::string socket = rootFolder() + "/bus";
    const std::string address = "unix:path=" + socket;
    machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", address);
    SaidLines said;

    // Not there yet: notices stay inside this process.
    observe();
    EXPECT_FALSE(transport.isOnBus());
    EXPECT_EQ(said.take(), std::vector<std::string>{"PlatformTests: the session bus at " + address +
                                                    " cannot be reached: notices stay inside this process until it can"});

    auto bus = std::make_unique<test::PrivateBus>(socket);
    ASSERT_FALSE(bus->address().empty());
    ASSERT_TRUE(runUntil([&] {
        runFor(DistributedTransport::kRetryInterval);
        return transport.isOnBus();
    }));
    EXPECT_EQ(said.take(), std::vector<std::string>{"PlatformTests: connected to the session bus at " + address +
                                                    ": notices travel between processes"});

    bus->stop();
    ASSERT_TRUE(runUntil([&] { return !transport.isOnBus(); }));
    EXPECT_EQ(said.take(), std::vector<std::string>{"PlatformTests: lost the session bus at " + address +
                                                    ": notices stay inside this process until it is back"});
    // Without the bus this process still hears its own posts.
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, std::nullopt, true);
    ASSERT_TRUE(heardOnce());
    heard.clear();

    bus = std::make_unique<test::PrivateBus>(socket);
    ASSERT_TRUE(runUntil([&] {
        runFor(DistributedTransport::kRetryInterval);
        return transport.isOnBus();
    }));
    EXPECT_EQ(said.take(), std::vector<std::string>{"PlatformTests: connected to the session bus at " + address +
                                                    " again: notices travel between processes"});
    // Another process can reach us again.
    EXPECT_EQ(postFromAnotherProcess(address, {name}), 0);
    EXPECT_TRUE(heardOnce());
}

TEST_F(DistributedTransportTest, ABusThatNeverAnswersIsGivenUpAfterItsTimeout) {
    // A socket that takes connections and never says a word.
    const std::string socket = rootFolder() + "/silent";
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    ASSERT_LT(socket.size(), sizeof where.sun_path);
    socket.copy(where.sun_path, socket.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    const std::string address = "unix:path=" + socket;
    machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", address);

    SaidLines said;
    observe();
    EXPECT_FALSE(transport.isOnBus());
    EXPECT_EQ(said.take(), std::vector<std::string>{"PlatformTests: the session bus at " + address +
                                                    " did not answer within 2 s: notices stay inside this process until it does"});
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, std::nullopt, true);
    EXPECT_TRUE(heardOnce());
    // Trying again does not hold up the run loop, and says nothing more.
    runFor(3 * DistributedTransport::kRetryInterval);
    EXPECT_FALSE(transport.isOnBus());
    EXPECT_TRUE(said.take().empty());
    close(listener);
}

}  // namespace
