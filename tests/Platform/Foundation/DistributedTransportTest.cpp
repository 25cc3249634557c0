#include "Foundation/DistributedTransport.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "CoreFoundation/CFNotificationCenter.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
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
    std::vector<double> heardAt;  // the clock at each
    ObjectRef token;

    void observe() {
        token = NSDistributedNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, nullptr, [this](const std::shared_ptr<NSNotification>& n) {
            heard.push_back(n);
            heardAt.push_back(Clock::monotonic());
        });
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

// This process's own posts on a bus of the test's own. The run loop's patience is longer than any
// wait here, so that only the transport ends a hold.
class DistributedTransportEchoTest : public DistributedTransportTest {
protected:
    void SetUp() override {
        DistributedTransportTest::SetUp();
        patience_ = RunLoop::outsideWorkPatience();
        RunLoop::setOutsideWorkPatience(60);
        connect();
    }
    void TearDown() override {
        if (bus) bus->halt(false);
        DistributedTransportTest::TearDown();
        RunLoop::setOutsideWorkPatience(patience_);
    }
    // A fresh launch, on the bus of the test (started again once lost), observing a name of its own:
    // whatever an earlier launch left on the bus is no concern of this one.
    void connect() {
        if (token) NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get());
        token.reset();
        relaunch();
        if (!bus) bus = std::make_unique<test::PrivateBus>();
        ASSERT_FALSE(bus->address().empty());
        bus->halt(false);
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", bus->address());
        ASSERT_TRUE(transport.isOnBus());
        name = test::UniqueName("DistributedTransportEchoTest");
    }
    static void post(const std::string& posted) {
        NSDistributedNotificationCenter::defaultCenter()->postNotificationName(posted, std::nullopt, true);
    }
    static bool held() { return RunLoop::main().awaitsOutsideWork(); }

    std::unique_ptr<test::PrivateBus> bus;

private:
    double patience_ = 0;
};

TEST_F(DistributedTransportEchoTest, AnOwnPostObservedHereIsDeliveredBeforeVirtualTimeMovesOn) {
    // The tool hears the main application's notices through either centre.
    struct Case {
        const char* centre;
        std::function<void()> observe;
    };
    const std::vector<Case> cases = {
        {"Foundation", [this] { observe(); }},
        {"Core Foundation",
         [this] {
             CFNotificationCenter::distributed().addObserver(
                 this, [this](auto...) { heardAt.push_back(Clock::monotonic()); }, name, std::nullopt,
                 CFNotificationSuspensionBehaviorDeliverImmediately);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centre);
        connect();
        heardAt.clear();
        c.observe();
        const double postedAt = Clock::monotonic();
        std::optional<bool> heardByLaterEvent;
        RunLoop::main().performAt(postedAt + 0.5, [&] { heardByLaterEvent = !heardAt.empty(); });
        post(name);
        EXPECT_TRUE(held());
        runFor(1);
        EXPECT_EQ(heardAt, std::vector<double>{postedAt});
        EXPECT_EQ(heardByLaterEvent, true);
        EXPECT_FALSE(held());
    }
}

TEST_F(DistributedTransportEchoTest, APostNothingHereTakesHoldsNothing) {
    struct Case {
        const char* what;
        std::string posted;
        std::optional<std::string> observed;
    };
    const std::vector<Case> cases = {
        {"a name nobody here observes", name + ".other", name},
        // The bus takes no text that is not UTF-8: the post is dropped, even though every name is observed.
        {"a post that cannot be sent", "\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        CFNotificationCenter::distributed().addObserver(this, [](auto...) {}, c.observed, std::nullopt,
                                                        CFNotificationSuspensionBehaviorDeliverImmediately);
        post(c.posted);
        EXPECT_FALSE(held());
        runFor(1);
    }
}

TEST_F(DistributedTransportEchoTest, AHoldEndsWhenItsEchoCanNoLongerCome) {
    struct Case {
        const char* what;
        bool busHangs;  // from before the post, so that the echo never comes
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases = {
        // The echo still comes back; nobody takes it.
        {"the observer goes away", false, [this] { NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get()); }},
        {"a new launch (the machine is reset)", true, [this] { relaunch(); }},
        {"the bus is lost", true, [this] { bus.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        heard.clear();
        observe();
        if (c.busHangs) bus->halt(true);
        post(name);
        ASSERT_TRUE(held());
        c.meanwhile();
        EXPECT_TRUE(runUntil([] { return !held(); }));
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(DistributedTransportEchoTest, AnEchoThatDoesNotComeHoldsTimeOnlyForThePatience) {
    RunLoop::setOutsideWorkPatience(0.2);
    observe();
    bus->halt(true);
    std::optional<bool> heardByLaterEvent;
    RunLoop::main().performAt(Clock::monotonic() + 0.5, [&] { heardByLaterEvent = !heard.empty(); });
    post(name);
    runFor(1);
    EXPECT_EQ(heardByLaterEvent, false);
    EXPECT_FALSE(held());
    // The bus that comes back to life still brings it.
    bus->halt(false);
    EXPECT_TRUE(heardOnce());
}

}  // namespace
