/*
 * Tests the Core Foundation distributed notification centre. Observers are registered under a
 * token and filtered by name and object, removed one at a time or all at once, fed by posts from
 * the Foundation centre, and answered by another process. Delivery is only checked after settle(),
 * which posts a unique marker and runs until its own observer hears it. UniqueName keeps posts
 * from other test processes on the same bus from matching this test's names.
 */
#include "CoreFoundation/CFNotificationCenter.h"

#include "Foundation/NSDistributedNotificationCenter.h"
#include "Testing/MachineTest.h"
#include "Testing/ZorvoPost.h"

using namespace mac;

namespace {
struct HeardPost {
    CFNotificationCenterRef center;
    const void* observer;
    std::optional<std::string> name;
    std::optional<std::string> object;
    std::optional<Dictionary> userInfo;
};
}  // namespace

class CFNotificationCenterTest : public test::MachineTest {
protected:
    CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
    std::vector<HeardPost> heard;
    int tokenA = 0, tokenB = 0;
    std::string name = test::UniqueName("CFCentreTest");

    // Records each callback's centre, token, name, object and user info, so checks can see which
    // registration heard which post.
    CFNotificationCallback recorder() {
        return [this](CFNotificationCenterRef c, const void* observer, const std::optional<std::string>& n,
                      const std::optional<std::string>& object, const std::optional<Dictionary>& userInfo) {
            heard.push_back({c, observer, n, object, userInfo});
        };
    }
    void post(const std::string& n, const std::optional<std::string>& object = std::nullopt,
              const std::optional<Dictionary>& userInfo = std::nullopt) {
        // Every post asks for immediate delivery to all sessions, so even tokenB, registered with
        // Hold in the first test, hears it at once.
        CFNotificationCenterPostNotificationWithOptions(center, n, object, userInfo,
                                                        kCFNotificationDeliverImmediately | kCFNotificationPostToAllSessions);
    }
    // Posts a marker that every test registration hears last, and runs until it has arrived.
    void settle() {
        auto marker = test::UniqueName("CFCentreTest.marker");
        bool arrived = false;
        // The marker observer's token is the local flag's address, so removing every observer for
        // that token leaves the test's own registrations in place.
        CFNotificationCenterAddObserver(
            center, &arrived, [&](auto...) { arrived = true; }, marker, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
        post(marker);
        ASSERT_TRUE(runUntil([&] { return arrived; }));
        CFNotificationCenterRemoveEveryObserver(center, &arrived);
    }
};

TEST_F(CFNotificationCenterTest, CallbacksGetTheirTokenAndMatchByNameAndObject) {
    // tokenA takes every post of name, and tokenB only the ones whose object is "only-this"; the
    // unobserved name reaches neither. The expected order is tokenA for the first post, then
    // tokenA and tokenB for the third.
    CFNotificationCenterAddObserver(center, &tokenA, recorder(), name, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, &tokenB, recorder(), name, std::string("only-this"), CFNotificationSuspensionBehaviorHold);
    post(name, std::string("something-else"), Dictionary{{"n", 1}});
    post(test::UniqueName("CFCentreTest.unobserved"));
    post(name, std::string("only-this"));
    settle();

    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].center, center);
    EXPECT_EQ(heard[0].observer, &tokenA);
    EXPECT_EQ(heard[0].name, name);
    EXPECT_EQ(heard[0].object, "something-else");
    EXPECT_EQ(heard[0].userInfo, (Dictionary{{"n", 1}}));
    EXPECT_EQ(heard[1].observer, &tokenA);
    EXPECT_EQ(heard[2].observer, &tokenB);
    EXPECT_EQ(heard[2].userInfo, std::nullopt);
}

TEST_F(CFNotificationCenterTest, RemovalsEndOnlyTheirRegistrations) {
    auto other = test::UniqueName("CFCentreTest.other");
    for (const auto& n : {name, other}) {
        CFNotificationCenterAddObserver(center, &tokenA, recorder(), n, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
        CFNotificationCenterAddObserver(center, &tokenB, recorder(), n, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
    }
    // With nullopt, registrationCount counts across names, so tokenA on name and other gives 2.
    // Removing by name ends only one of them, while removing every observer clears tokenB from
    // both.
    EXPECT_EQ(center->registrationCount(&tokenA, std::nullopt), 2u);
    CFNotificationCenterRemoveObserver(center, &tokenA, name, std::nullopt);
    EXPECT_EQ(center->registrationCount(&tokenA, name), 0u);
    EXPECT_EQ(center->registrationCount(&tokenA, other), 1u);
    CFNotificationCenterRemoveEveryObserver(center, &tokenB);
    EXPECT_EQ(center->registrationCount(&tokenB, std::nullopt), 0u);

    post(name);
    post(other);
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].observer, &tokenA);
    EXPECT_EQ(heard[0].name, other);
}

TEST_F(CFNotificationCenterTest, SharesTheCarrierWithTheFoundationCentre) {
    CFNotificationCenterAddObserver(center, &tokenA, recorder(), name, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
    // A post made through the Foundation centre reaches the CF observer with its user info intact.
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(name, Dictionary{{"from", "Foundation"}}, true);
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].userInfo, (Dictionary{{"from", "Foundation"}}));
}

TEST_F(CFNotificationCenterTest, EmptyNamesAndMissingCentresAreQuiet) {
    // A registration with no name hears every post. The empty name and every call on a null centre
    // change nothing, including the removal: tokenA still hears the marker afterwards.
    CFNotificationCenterAddObserver(center, &tokenA, recorder(), std::nullopt, std::nullopt, CFNotificationSuspensionBehaviorDeliverImmediately);
    post("");
    CFNotificationCenterAddObserver(nullptr, &tokenB, recorder(), name, std::nullopt, CFNotificationSuspensionBehaviorDrop);
    CFNotificationCenterPostNotificationWithOptions(nullptr, name, std::nullopt, std::nullopt, 0);
    CFNotificationCenterRemoveObserver(nullptr, &tokenA, std::nullopt, std::nullopt);
    settle();
    // The catch-all registration hears the marker (and whatever other test processes post on the
    // bus), but neither a nameless notice nor the post to a missing centre.
    EXPECT_FALSE(heard.empty());
    for (const auto& h : heard) {
        EXPECT_TRUE(h.name.has_value());
        EXPECT_NE(h.name, name);
        EXPECT_EQ(h.observer, &tokenA);
    }
}

TEST_F(CFNotificationCenterTest, PostsCrossToAnotherProcessAndBack) {
    if (!test::ZorvoPost::busAvailable()) GTEST_SKIP() << "needs a session bus: DBUS_SESSION_BUS_ADDRESS is not set";
    // The helper answers on name plus a suffix, so that suffixed name is what is observed. Waiting
    // for its "listening" line first keeps the question from going out before the helper is ready.
    CFNotificationCenterAddObserver(center, &tokenA, recorder(), name + "__KZ__callback", std::nullopt,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    auto answerer = test::ZorvoPost::start({"--answer", name, "state=done"});
    ASSERT_TRUE(answerer);
    ASSERT_TRUE(answerer->waitForOutput("listening"));
    post(name, std::nullopt, Dictionary{{"question", "state?"}});
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].userInfo, (Dictionary{{"state", "done"}}));
    EXPECT_EQ(answerer->finish(), 0);
    EXPECT_EQ(answerer->receivedUserInfo(), Value(Dictionary{{"question", "state?"}}));
}
