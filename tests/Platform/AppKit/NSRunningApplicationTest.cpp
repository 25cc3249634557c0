#include "AppKit/NSRunningApplication.h"

#include "Testing/MachineTest.h"

using namespace mac;

class NSRunningApplicationTest : public test::MachineTest {
protected:
    std::int32_t addApp(const std::string& id, const std::string& name, const std::string& path) {
        sim::Process p;
        p.bundleIdentifier = id;
        p.localizedName = name;
        p.bundlePath = path;
        return machine().addProcess(p);
    }
};

TEST_F(NSRunningApplicationTest, AnswersFromTheMachineWithOneObjectPerProcess) {
    auto pid = addApp("com.example.notes", "Notes", "/Applications/Notes.app");
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(pid);
    ASSERT_TRUE(app);
    EXPECT_EQ(app, NSRunningApplication::runningApplicationWithProcessIdentifier(pid));
    EXPECT_EQ(app->bundleIdentifier(), "com.example.notes");
    EXPECT_EQ(app->localizedName(), "Notes");
    ASSERT_TRUE(app->bundleURL());
    EXPECT_EQ(app->bundleURL()->path(), "/Applications/Notes.app");
    EXPECT_EQ(app->activationPolicy(), NSApplicationActivationPolicyRegular);
    EXPECT_TRUE(app->isFinishedLaunching());
    EXPECT_FALSE(app->isActive());

    EXPECT_TRUE(app->activate(NSApplicationActivateIgnoringOtherApps));
    EXPECT_TRUE(app->isActive());
    EXPECT_EQ(machine().frontmostProcess(), pid);
    EXPECT_TRUE(app->hide());
    EXPECT_TRUE(machine().process(pid)->hidden);
    EXPECT_TRUE(app->isHidden());

    auto bare = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("", "", ""));
    EXPECT_FALSE(bare->bundleIdentifier());
    EXPECT_FALSE(bare->bundleURL());
    EXPECT_FALSE(bare->localizedName());
    EXPECT_FALSE(NSRunningApplication::runningApplicationWithProcessIdentifier(99999));
}

TEST_F(NSRunningApplicationTest, AQuitApplicationKeepsWhatItWasAndRefusesEverything) {
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(addApp("com.example.mail", "Mail", "/Applications/Mail.app"));
    ASSERT_TRUE(app->terminate());
    EXPECT_FALSE(machine().process(app->processIdentifier()));
    EXPECT_TRUE(app->isTerminated());
    EXPECT_EQ(app->localizedName(), "Mail");
    EXPECT_FALSE(app->terminate());
    EXPECT_FALSE(app->activate(0));
    EXPECT_FALSE(app->hide());
    EXPECT_FALSE(app->isActive());
}

TEST_F(NSRunningApplicationTest, AnApplicationCanRefuseToQuit) {
    sim::Process p;
    p.localizedName = "Stubborn";
    p.terminateSucceeds = false;
    auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(machine().addProcess(p));
    EXPECT_FALSE(app->terminate());
    EXPECT_FALSE(app->isTerminated());
}

TEST_F(NSRunningApplicationTest, CurrentApplicationIsTheMachinesCurrentProcessOrChecksInOnce) {
    auto checkedIn = NSRunningApplication::currentApplication();
    ASSERT_TRUE(checkedIn);
    EXPECT_EQ(machine().currentProcess(), checkedIn->processIdentifier());
    EXPECT_EQ(NSRunningApplication::currentApplication(), checkedIn);
    EXPECT_EQ(machine().processes().size(), 1u);

    ASSERT_TRUE(checkedIn->terminate());
    auto afterQuit = NSRunningApplication::currentApplication();
    EXPECT_EQ(afterQuit->processIdentifier(), checkedIn->processIdentifier());
    EXPECT_TRUE(afterQuit->isTerminated());
    EXPECT_TRUE(machine().processes().empty());

    sim::Process tool;
    tool.localizedName = "ZorvoTool";
    tool.isCurrent = true;
    auto pid = machine().addProcess(tool);
    EXPECT_EQ(NSRunningApplication::currentApplication()->processIdentifier(), pid);
}
