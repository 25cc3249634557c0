#include "AppKit/NSApplication.h"

#include "AppKit/NSRunningApplication.h"
#include "Dispatch/DispatchQueue.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
struct RecordingDelegate : NSApplicationDelegate {
    void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>& n) override { calls.push_back("did finish " + n->name()); }
    void applicationWillTerminate(const std::shared_ptr<NSNotification>& n) override { calls.push_back("will terminate " + n->name()); }
    std::vector<std::string> calls;
};
}  // namespace

class NSApplicationTest : public test::MachineTest {};

TEST_F(NSApplicationTest, RunsUntilTerminatedAndMarksTheProcessQuit) {
    auto app = NSApplication::shared();
    auto delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> posted;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSApplicationWillTerminateNotification, nullptr, nullptr, [&](const auto& n) { posted.push_back(n->name()); });
    auto current = NSRunningApplication::currentApplication();
    ASSERT_FALSE(current->isTerminated());

    DispatchQueue::main().asyncAfter(2, [&] {
        EXPECT_TRUE(app->isRunning());
        app->terminate(nullptr);
        app->terminate(nullptr);
    });
    EXPECT_EQ(NSApplicationMain(delegate), 0);

    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"did finish NSApplicationDidFinishLaunchingNotification",
                                                         "will terminate NSApplicationWillTerminateNotification"}));
    EXPECT_EQ(posted, std::vector<std::string>{NSApplicationWillTerminateNotification});
    EXPECT_TRUE(app->isTerminated());
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(app->terminateCount(), 2);
    EXPECT_TRUE(current->isTerminated());
    EXPECT_FALSE(machine().process(current->processIdentifier()));
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(NSApplicationTest, TerminatingWhileFinishingLaunchingEndsTheRunAtOnce) {
    struct QuitAtOnce : NSApplicationDelegate {
        void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) override { NSApplication::shared()->terminate(nullptr); }
    };
    auto delegate = std::make_shared<QuitAtOnce>();
    EXPECT_EQ(NSApplicationMain(delegate), 0);
    EXPECT_TRUE(NSApplication::shared()->isTerminated());
    EXPECT_EQ(NSApplication::shared()->delegate(), delegate);
}

TEST_F(NSApplicationTest, EffectiveAppearanceFollowsTheSystemUnlessSet) {
    auto app = NSApplication::shared();
    EXPECT_EQ(app->effectiveAppearance()->name(), NSAppearanceNameAqua);
    machine().setDarkMode(true);
    EXPECT_EQ(app->effectiveAppearance()->name(), NSAppearanceNameDarkAqua);
    app->setAppearance(NSAppearance::named(NSAppearanceNameAqua));
    EXPECT_EQ(app->effectiveAppearance()->name(), NSAppearanceNameAqua);
}

TEST_F(NSApplicationTest, ActivateMakesThisProcessFrontmost) {
    sim::Process other;
    other.localizedName = "Other";
    machine().setFrontmostProcess(machine().addProcess(other));
    NSApplication::shared()->activate(true);
    EXPECT_EQ(machine().frontmostProcess(), NSRunningApplication::currentApplication()->processIdentifier());
    EXPECT_TRUE(NSRunningApplication::currentApplication()->isActive());
}

TEST_F(NSApplicationTest, TheEffectiveAppearanceIsObservedAsTheSystemSettingChanges) {
    machine().setDarkMode(true);
    runFor(0);
    auto app = NSApplication::shared();
    struct Observer : NSObject {
        static std::shared_ptr<Observer> make() { return alloc<Observer>(); }
        void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<NSObject>&, const Dictionary& change,
                                    void*) override {
            auto appearance = change[NSKeyValueChangeNewKey].objectAs<NSAppearance>();
            seen.push_back(*keyPath + " " + (appearance ? appearance->name() : "none"));
        }
        std::vector<std::string> seen;
    };
    auto observer = Observer::make();
    app->addObserver(observer, "effectiveAppearance", NSKeyValueObservingOptionNew, nullptr);
    machine().setDarkMode(false);
    runFor(0);
    machine().setDarkMode(false);
    runFor(0);
    app->setAppearance(NSAppearance::named(NSAppearanceNameDarkAqua));
    EXPECT_EQ(observer->seen, (std::vector<std::string>{"effectiveAppearance NSAppearanceNameAqua", "effectiveAppearance NSAppearanceNameDarkAqua"}));
    app->removeObserver(observer.get(), "effectiveAppearance");
}
