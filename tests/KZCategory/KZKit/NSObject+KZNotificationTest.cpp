/*
 * Checks the notification helpers for the default, distributed and workspace centres; each centre
 * is described by a Centre row so every behaviour runs on all three. The helpers keep one closure
 * per observer and name. Adding the same name again replaces the closure but registers again, so
 * one post runs the latest closure twice. Removing a name ends every registration for it. Each
 * post is settled by a marker notification seen by a fresh watcher, because the distributed centre
 * delivers later. Further tests cover the entry selectors that receive notifications, null
 * arguments, userInfo in a sandbox, and a notice from another process.
 */
#include "KZKit/NSObject+KZNotification.h"

#include "Foundation/NSDistributedNotificationCenter.h"
#include "Testing/MachineTest.h"
#include "Testing/ZorvoPost.h"

using namespace mac;

namespace {
// The helpers of one centre, so that each behaviour is checked on all three.
struct Centre {
    const char* label;
    // Gives the centre object itself, so registrations can be counted directly.
    std::shared_ptr<NSNotificationCenter> (*center)();
    void (*post)(const ObjectRef&, const std::string&, const std::optional<Dictionary>&);
    void (*add)(const ObjectRef&, const std::string&, kz::NotificationHandler);
    void (*remove)(const ObjectRef&, const std::string&);
    void (*removeAll)(const ObjectRef&);
};

// The distributed row wraps its centre in a lambda that converts it to the shared_ptr type the
// center field returns.
const std::vector<Centre> kCentres{
    {"default", &NSNotificationCenter::defaultCenter, &kz::postNotification, &kz::addNotification, &kz::removeNotification,
     &kz::removeAllNotifications},
    {"distributed", [] { return std::shared_ptr<NSNotificationCenter>(NSDistributedNotificationCenter::defaultCenter()); },
     &kz::postDistributedNotification, &kz::addDistributedNotification, &kz::removeDistributedNotification,
     &kz::removeAllDistributedNotifications},
    {"workspace", &NSNotificationCenter::workspaceCenter, &kz::postWorkspaceNotification, &kz::addWorkspaceNotification,
     &kz::removeWorkspaceNotification, &kz::removeAllWorkspaceNotifications},
};
}  // namespace

class NSObjectKZNotificationTest : public mac::test::MachineTest {
protected:
    // Posts, then a marker observed last, and runs until the marker arrived: the distributed centre
    // delivers later, the others at once.
    void postAndSettle(const Centre& centre, const std::string& name, const std::optional<Dictionary>& userInfo = std::nullopt) {
        // The marker arriving is taken as proof that the earlier post has been handled, which
        // relies on each centre delivering in posting order.
        auto marker = mac::test::UniqueName("KZNotificationTest.marker");
        auto watcher = NSObject::make();
        bool arrived = false;
        centre.add(watcher, marker, [&](const auto&) { arrived = true; });
        centre.post(poster, name, userInfo);
        centre.post(poster, marker, std::nullopt);
        ASSERT_TRUE(runUntil([&] { return arrived; }));
        // Removing the watcher keeps it out of later registration counts.
        centre.removeAll(watcher);
    }

    ObjectRef observer = NSObject::make();
    ObjectRef poster = NSObject::make();
    std::string name = mac::test::UniqueName("NSNotificationNameChangeFocuesWindow");
};

TEST_F(NSObjectKZNotificationTest, TwoAddsRunTheLatestClosureTwiceAndOneRemoveEndsBoth) {
    for (const auto& centre : kCentres) {
        SCOPED_TRACE(centre.label);
        int a = 0, b = 0;
        // The second add replaces this closure, so a stays 0 even though two registrations exist.
        centre.add(observer, name, [&](const auto&) { ++a; });
        centre.add(observer, name, [&](const auto&) { ++b; });
        postAndSettle(centre, name);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 2);

        centre.remove(observer, name);
        // A count of zero shows that one remove ended both registrations.
        EXPECT_EQ(centre.center()->registrationCount(observer.get()), 0u);
        postAndSettle(centre, name);
        EXPECT_EQ(b, 2);
    }
}

TEST_F(NSObjectKZNotificationTest, TheClosureGetsTheNotificationWithTheRightObject) {
    for (const auto& centre : kCentres) {
        SCOPED_TRACE(centre.label);
        std::shared_ptr<NSNotification> heard;
        centre.add(observer, name, [&](const auto& n) { heard = n; });
        postAndSettle(centre, name, Dictionary{{"runningApp", "Safari"}});
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->name(), name);
        EXPECT_EQ(heard->userInfo(), (Dictionary{{"runningApp", "Safari"}}));
        // The distributed post ignores its receiver: objects stay in their process.
        EXPECT_EQ(heard->object(), std::string(centre.label) == "distributed" ? nullptr : poster);
        centre.removeAll(observer);
    }
}

TEST_F(NSObjectKZNotificationTest, RemoveAllEndsEveryRegistrationAndAddingWorksAgain) {
    auto other = mac::test::UniqueName("KZNotificationTest.other");
    for (const auto& centre : kCentres) {
        SCOPED_TRACE(centre.label);
        int heard = 0;
        centre.add(observer, name, [&](const auto&) { ++heard; });
        centre.add(observer, other, [&](const auto&) { ++heard; });
        // A registration made by other means ends as well.
        centre.center()->addObserver(observer, "received:", std::nullopt, nullptr);
        centre.removeAll(observer);
        EXPECT_EQ(centre.center()->registrationCount(observer.get()), 0u);
        postAndSettle(centre, name);
        postAndSettle(centre, other);
        EXPECT_EQ(heard, 0);

        // After removeAll, adding works again; the +10 tells the new closure apart from the old
        // ones.
        centre.add(observer, name, [&](const auto&) { heard += 10; });
        postAndSettle(centre, name);
        EXPECT_EQ(heard, 10);
        centre.removeAll(observer);
    }
}

TEST_F(NSObjectKZNotificationTest, RemovingANameNeverObservedLeavesTheOthers) {
    for (const auto& centre : kCentres) {
        SCOPED_TRACE(centre.label);
        int heard = 0;
        centre.remove(observer, "never observed");  // no table yet: stays without one
        centre.add(observer, name, [&](const auto&) { ++heard; });
        // Removing a name that was never added, now that a table exists, still leaves the observed
        // name in place.
        centre.remove(observer, "never observed");
        postAndSettle(centre, name);
        EXPECT_EQ(heard, 1);
        centre.removeAll(observer);
    }
}

TEST_F(NSObjectKZNotificationTest, EntryMethodsIgnoreNamesWithoutAClosureAndBadArguments) {
    int heard = 0;
    kz::addNotification(observer, name, [&](const auto&) { ++heard; });
    auto stranger = NSObject::make();
    // Each entry selector is sent a notification whose name has no closure, a value that is not a
    // notification, and a notification to an object with no table; none of these runs a closure.
    for (const char* entry : {"received:", "receivedDistributed:", "receivedWorkspace:"}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(stranger->respondsToSelector(entry));
        observer->performSelector(entry, Value(std::static_pointer_cast<NSObject>(NSNotification::make("unobserved"))));
        observer->performSelector(entry, Value("not a notification"));
        stranger->performSelector(entry, Value(std::static_pointer_cast<NSObject>(NSNotification::make(name))));
    }
    EXPECT_EQ(heard, 0);
    // Only the default centre's entry method reaches the default table.
    observer->performSelector("received:", Value(std::static_pointer_cast<NSObject>(NSNotification::make(name))));
    EXPECT_EQ(heard, 1);

    // A null observer adds no closure and a null removeAll removes nothing, so the null-poster
    // post runs the observer's closure exactly once.
    kz::addNotification(nullptr, name, [&](const auto&) { ++heard; });
    kz::removeAllNotifications(nullptr);
    kz::postNotification(nullptr, name);
    EXPECT_EQ(heard, 2);
}

TEST_F(NSObjectKZNotificationTest, TheDistributedPostCarriesUserInfoUnchangedEvenInASandbox) {
    // With the sandbox variable set, the userInfo still arrives unchanged, and a post without one
    // arrives as nullopt.
    machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", "com.zorvo.tool");
    std::vector<std::optional<Dictionary>> heard;
    kz::addDistributedNotification(observer, name, [&](const auto& n) { heard.push_back(n->userInfo()); });
    kz::postDistributedNotification(nullptr, name, Dictionary{{"index", 2}});
    kz::postDistributedNotification(nullptr, name);
    ASSERT_TRUE(runUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::optional<Dictionary>>{Dictionary{{"index", 2}}, std::nullopt}));
}

TEST_F(NSObjectKZNotificationTest, ADistributedNoticeOfAnotherProcessRunsTheClosure) {
    if (!mac::test::ZorvoPost::busAvailable()) GTEST_SKIP() << "needs a session bus: DBUS_SESSION_BUS_ADDRESS is not set";
    std::optional<Dictionary> heard;
    kz::addDistributedNotification(observer, name, [&](const auto& n) { heard = n->userInfo().value_or(Dictionary{}); });
    // Starts a separate process that posts the name with a key=value argument over the session
    // bus; the value arrives as the string "1".
    auto poster = mac::test::ZorvoPost::start({name, "PreferencesSelectIndex=1"});
    ASSERT_TRUE(poster);
    // An exit code of 0 means the process posted successfully; the closure may still run later,
    // hence the wait below.
    EXPECT_EQ(poster->finish(), 0);
    ASSERT_TRUE(runUntil([&] { return heard.has_value(); }));
    EXPECT_EQ(heard, (Dictionary{{"PreferencesSelectIndex", "1"}}));
}
