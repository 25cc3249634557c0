#include "KZAppleScript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "AppKit/NSApplication.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/MachineBundles.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "OSAKit/NSAppleScript.h"
#include "KZCategory/HudToasts.h"
#include "Platform/OSAKit/ScriptTestSupport.h"
#include "Sim/FilePanels.h"
#include "Testing/AppKitTest.h"

using kz::KZAppleScript;
using namespace mac;
using D = NSAppleEventDescriptor;

namespace {

// The tool runs from its bundle, which ships the scripts, with a window in front for the toasts.
class KZAppleScriptTest : public test::AppKitTest {
protected:
    static constexpr const char* kIdentifier = "cn.mirelon.ZorvoTool";
    static constexpr const char* kScripts = "/Users/tester/Library/Application Scripts/cn.mirelon.ZorvoTool";
    static constexpr const char* kBody =
        "greet() { echo \"hello $1, $2 and $3\"; }\n"
        "args() { local a; for a in \"$@\"; do printf '[%s]' \"$a\"; done; }\n"
        "fails() { echo 'the handler gave up' >&2; exit 3; }\n"
        "run() { echo ran; }";

    void SetUp() override {
        AppKitTest::SetUp();
        machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", std::nullopt);
        app_ = runAsBundle(kIdentifier);
        bundleScript("Tools.scpt", kBody);
        window_ = makeWindow(CGRect::make(100, 100, 400, 300), NSWindowStyleMaskTitled);
        window_->makeKeyAndOrderFront(nullptr);
    }

    // Read on first use in a launch: before any run or install of the test.
    void sandboxed() { machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", kIdentifier); }
    void bundleScript(const std::string& name, const std::string& body) { test::writeScript(app_ + "/Contents/Resources/" + name, body); }
    std::string installed(const std::string& name) const { return std::string(kScripts) + "/" + name; }
    std::string read(const std::string& macPath) {
        std::ifstream file(host(macPath));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    struct Done {
        bool called = false;
        bool onMain = false;
        std::optional<std::string> result;
        std::shared_ptr<NSError> error;
    };
    // Runs the script and whatever it starts; the completion has run by the end if it runs at all.
    Done execute(const std::string& name, std::optional<std::string> handler, std::optional<Array> arguments = std::nullopt) {
        auto done = std::make_shared<Done>();
        KZAppleScript::executeScript(name, handler, arguments, [done](D::Descriptor result, std::shared_ptr<NSError> error) {
            done->called = true;
            done->onMain = RunLoop::isMainThread();
            done->result = result ? result->stringValue() : std::nullopt;
            done->error = std::move(error);
        });
        // Everything the call started has run once the main loop and the global queues are idle.
        runFor(0);
        DispatchGlobalDrain();
        runFor(0);
        return *done;
    }
    std::optional<bool> install(const std::vector<std::string>& names) {
        auto outcome = std::make_shared<std::optional<bool>>();
        KZAppleScript::installScripts(names, [outcome](bool ok) { *outcome = ok; });
        runFor(0);
        return *outcome;
    }
    void userChoosesScriptsFolder() { sim::FilePanels::shared().pushAnswer(sim::PanelAnswer::choose(kScripts)); }

    std::string app_;
    std::shared_ptr<NSWindow> window_;
};

}  // namespace

TEST_F(KZAppleScriptTest, BuildsTheSubroutineEventWithEveryArgumentAtItsPosition) {
    Date date{1000};
    URL file = URL::fileURL("/Users/tester/notes.txt");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto event = KZAppleScript::appleEventForHandler(
        "go", Array{"text", 7, true, 2.9, -2.9, 5e9, -5e9, nan, std::uint64_t{3000000000}, std::int64_t{-2147483648}, date, file, Data{1, 2},
                    Dictionary{{"a", 1}}, "last"});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventClass(), kASAppleScriptSuite);
    EXPECT_EQ(event->eventID(), kASSubroutineEvent);
    EXPECT_EQ(event->returnID(), kAutoGenerateReturnID);
    EXPECT_EQ(event->transactionID(), kAnyTransactionID);
    ASSERT_TRUE(event->targetDescriptor());
    EXPECT_EQ(event->targetDescriptor()->descriptorType(), typeProcessSerialNumber);
    EXPECT_EQ(event->targetDescriptor()->data(), (Data{0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(event->paramDescriptorForKeyword(keyASSubroutineName)->stringValue(), "go");

    struct Item {
        DescType type;
        std::function<bool(const D&)> holds;
    };
    auto int32 = [](std::int32_t v) { return Item{typeSInt32, [v](const D& d) { return d.int32Value() == v; }}; };
    auto real = [](double v) {
        return Item{typeIEEE64BitFloatingPoint, [v](const D& d) { return std::isnan(v) ? std::isnan(d.doubleValue()) : d.doubleValue() == v; }};
    };
    auto missing = Item{typeType, [](const D& d) { return d.typeCodeValue() == cMissingValue; }};
    const std::vector<Item> expected = {
        {typeUnicodeText, [](const D& d) { return d.stringValue() == "text"; }},
        int32(7),
        int32(1),   // a truth value is a number
        int32(2),   // fractions are cut toward zero
        int32(-2),
        real(5e9),  // beyond 32 bits the number stays whole as a real
        real(-5e9),
        real(nan),
        real(3e9),
        int32(-2147483648),
        {typeLongDateTime, [&](const D& d) { return d.dateValue() && d.dateValue()->timeIntervalSinceReferenceDate == 1000; }},
        {typeFileURL, [&](const D& d) { return d.fileURLValue() == file; }},
        missing,  // data and dictionaries have no descriptor: their places stay taken
        missing,
        {typeUnicodeText, [](const D& d) { return d.stringValue() == "last"; }},
    };
    auto list = event->paramDescriptorForKeyword(keyDirectObject);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->numberOfItems(), static_cast<std::int64_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        auto item = list->descriptorAtIndex(static_cast<std::int64_t>(i + 1));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->descriptorType(), expected[i].type);
        EXPECT_TRUE(expected[i].holds(*item));
    }
    EXPECT_FALSE(KZAppleScript::appleEventForHandler("", Array{"x"}));
}

TEST_F(KZAppleScriptTest, OutsideTheSandboxRunsAHandlerFromTheBundle) {
    Done greeted = execute("Tools", "greet", Array{"you", 2, true});
    EXPECT_TRUE(greeted.onMain);
    EXPECT_EQ(greeted.result, "hello you, 2 and 1");
    EXPECT_EQ(greeted.error, nullptr);

    // A skipped argument leaves the missing value, so the ones after it keep their places.
    EXPECT_EQ(execute("Tools.scpt", "args", Array{"a", Data{1}, "c"}).result, "[a][missing value][c]");

    Done failed = execute("Tools", "fails", Array{});
    EXPECT_TRUE(failed.called);
    EXPECT_FALSE(failed.result);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 3);
    EXPECT_EQ(failed.error->localizedDescription(), "the handler gave up");
    ASSERT_TRUE(failed.error->userInfo());
    EXPECT_EQ((*failed.error->userInfo())[NSAppleScriptErrorNumber], Value(3));
}

TEST_F(KZAppleScriptTest, OutsideTheSandboxBadScriptsAndNamesGiveTheirFailures) {
    std::ofstream(host(app_ + "/Contents/Resources/Plain.scpt")) << "echo not compiled\n";
    bundleScript("Upper.SCPT.scpt", "go() { echo appended; }");
    struct Case {
        std::string name;
        std::optional<std::string> handler;
        std::optional<std::string> result;
        std::optional<std::int64_t> errorCode;  // none: no error
    };
    const Case cases[] = {
        {"Missing", "greet", std::nullopt, std::nullopt},
        {"Tools", std::nullopt, std::nullopt, std::nullopt},  // no handler name: nothing runs
        {"Tools", "", std::nullopt, std::nullopt},
        {"Tools", "nowhere", std::nullopt, CompiledScript::eventNotHandled},
        {"Plain", "greet", std::nullopt, CompiledScript::notACompiledScript},
        {"Upper.SCPT", "go", "appended", std::nullopt},  // the extension test is case-sensitive
        {"../Tools", "greet", std::nullopt, NSFileReadInvalidFileNameError},
        {"sub/Tools", "greet", std::nullopt, NSFileReadInvalidFileNameError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.handler.value_or("(none)"));
        Done done = execute(c.name, c.handler);
        EXPECT_TRUE(done.called);
        EXPECT_EQ(done.result, c.result);
        EXPECT_EQ(done.error ? std::optional<std::int64_t>(done.error->code()) : std::nullopt, c.errorCode);
        if (done.error) {
            EXPECT_FALSE(done.error->localizedDescription().empty());
        }
    }
}

TEST_F(KZAppleScriptTest, InstallsFromTheBundleThenRunsTheInstalledHandler) {
    sandboxed();
    machine().pushModalAnswer(0);  // "Install"
    userChoosesScriptsFolder();
    EXPECT_EQ(install({"Tools.scpt"}), true);
    EXPECT_EQ(read(installed("Tools.scpt")), read(app_ + "/Contents/Resources/Tools.scpt"));
    EXPECT_TRUE(KZAppleScript::scriptFileHasInstalled("Tools.scpt"));
    EXPECT_EQ(kz::test::Toasts(window_), (std::vector<kz::test::Toast>{{KZAppleScript::scriptText("Install succeed"), 10000}}));
    auto panels = sim::FilePanels::shared().shownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].directory, kScripts);
    EXPECT_EQ(panels[0].prompt, KZAppleScript::scriptText("Install script"));
    EXPECT_EQ(panels[0].message, KZAppleScript::scriptText("Install script in current folder"));
    EXPECT_FALSE(panels[0].modal);

    Done greeted = execute("Tools", "greet", Array{"you", 2.5, "three"});
    EXPECT_TRUE(greeted.onMain);
    EXPECT_EQ(greeted.result, "hello you, 2 and three");
    EXPECT_EQ(execute("Tools", "").result, "ran");  // no handler: the run handler
    Done failed = execute("Tools", "fails");
    EXPECT_TRUE(failed.called);
    EXPECT_FALSE(failed.result);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->localizedDescription(), "the handler gave up");
}

TEST_F(KZAppleScriptTest, InstallingReplacesTheOldCopyAndAFailedCopyKeepsIt) {
    sandboxed();
    test::writeScript(installed("Tools.scpt"), "greet() { echo old; }");
    machine().pushModalAnswer(0);
    userChoosesScriptsFolder();
    EXPECT_EQ(install({"Tools.scpt"}), true);
    EXPECT_EQ(read(installed("Tools.scpt")), read(app_ + "/Contents/Resources/Tools.scpt"));

    // The bundle's copy cannot be copied (a pipe, not a file): the working copy stays as it was.
    std::string working = read(installed("Tools.scpt"));
    std::filesystem::remove(host(app_ + "/Contents/Resources/Tools.scpt"));
    ASSERT_EQ(mkfifo(host(app_ + "/Contents/Resources/Tools.scpt").c_str(), 0600), 0);
    machine().pushModalAnswer(0);
    userChoosesScriptsFolder();
    testing::internal::CaptureStdout();
    EXPECT_EQ(install({"Tools.scpt", "Nowhere.scpt", "../Tools.scpt"}), false);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Failed to copy Tools.scpt: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Failed to copy Nowhere.scpt: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Failed to copy ../Tools.scpt: "), std::string::npos) << printed;
    EXPECT_EQ(read(installed("Tools.scpt")), working);
    EXPECT_EQ(*NSFileManager::defaultManager()->contentsOfDirectoryAtPath(kScripts), std::vector<std::string>{"Tools.scpt"});
    EXPECT_EQ(kz::test::Toasts(window_).back(), (kz::test::Toast{KZAppleScript::scriptText("Install failed"), 20000}));
    EXPECT_EQ(execute("Tools", "greet", Array{"a", "b", "c"}).result, "hello a, b and c");
}

TEST_F(KZAppleScriptTest, TheUserDecidesAboutInstalling) {
    sandboxed();
    // Declining the confirmation: no handler, no panel.
    machine().pushModalAnswer(1);
    EXPECT_EQ(install({"Tools.scpt"}), std::nullopt);
    EXPECT_TRUE(sim::FilePanels::shared().shownPanels().empty());
    EXPECT_EQ(install({}), false);

    // Cancelling the panel.
    machine().pushModalAnswer(0);
    sim::FilePanels::shared().pushAnswer(sim::PanelAnswer::cancel());
    testing::internal::CaptureStdout();
    EXPECT_EQ(install({"Tools.scpt"}), false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("User cancel install scripts"), std::string::npos);

    // Only the scripts folder can be chosen; another one is refused by the delegate.
    auto panel = NSOpenPanel::openPanel();
    EXPECT_TRUE(KZAppleScript::shared()->panelShouldEnableURL(panel, URL::fileURL(kScripts, true)));
    EXPECT_FALSE(KZAppleScript::shared()->panelShouldEnableURL(panel, URL::fileURL("/Users/tester/Documents", true)));

    // The wrong-folder alert: "Reselect" opens the panel again, "Cancel" ends without the handler.
    auto outcome = std::make_shared<std::optional<bool>>();
    machine().pushModalAnswer(0);
    userChoosesScriptsFolder();
    KZAppleScript::showInstallErrorPathAlert({"Tools.scpt"}, [outcome](bool ok) { *outcome = ok; });
    runFor(0);
    EXPECT_EQ(*outcome, true);
    EXPECT_TRUE(KZAppleScript::scriptFileHasInstalled("Tools.scpt"));
    *outcome = std::nullopt;
    machine().pushModalAnswer(1);
    KZAppleScript::showInstallErrorPathAlert({"Tools.scpt"}, [outcome](bool ok) { *outcome = ok; });
    runFor(0);
    EXPECT_EQ(*outcome, std::nullopt);
    auto alerts = machine().shownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().informativeText, KZAppleScript::scriptText("Install error path"));
    EXPECT_EQ(alerts.back().buttons, (std::vector<std::string>{KZAppleScript::scriptText("Reselect"), KZAppleScript::scriptText("Cancel")}));
}

TEST_F(KZAppleScriptTest, ARunOfAMissingScriptOffersToInstallItFirst) {
    sandboxed();
    // Declined: the completion never runs.
    machine().pushModalAnswer(1);
    EXPECT_FALSE(execute("Tools", "greet").called);
    // The installation fails: one "Install failed" toast, no completion.
    machine().pushModalAnswer(0);
    sim::FilePanels::shared().pushAnswer(sim::PanelAnswer::cancel());
    EXPECT_FALSE(execute("Tools", "greet").called);
    EXPECT_EQ(kz::test::Toasts(window_), (std::vector<kz::test::Toast>{{KZAppleScript::scriptText("Install failed"), 20000}}));
    // Installed on the way: the run goes on.
    machine().pushModalAnswer(0);
    userChoosesScriptsFolder();
    EXPECT_EQ(execute("Tools", "greet", Array{"x", "y", "z"}).result, "hello x, y and z");
    auto alerts = machine().shownAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].informativeText, KZAppleScript::scriptText("Install first"));
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{KZAppleScript::scriptText("Install"), KZAppleScript::scriptText("Cancel")}));
    for (const auto& alert : alerts) EXPECT_EQ(alert.style, NSAlertStyleWarning) << "the default style";
}

TEST_F(KZAppleScriptTest, AnInstalledFileThatIsNoScriptFailsTheRunAndOneThatCannotBeATaskFailsItsCreation) {
    sandboxed();
    std::filesystem::create_directories(host(kScripts));
    std::ofstream(host(installed("Tools.scpt"))) << "echo not compiled\n";
    Done run = execute("Tools", "greet");
    EXPECT_TRUE(run.called) << "the task is made; the file is read when it runs";
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->code(), CompiledScript::notACompiledScript);
    EXPECT_TRUE(kz::test::Toasts(window_).empty());

    // A name in the folder that leads out of it cannot be a task.
    test::writeScript("/Users/tester/Documents/Elsewhere.scpt", kBody);
    ASSERT_EQ(symlink(host("/Users/tester/Documents/Elsewhere.scpt").c_str(), host(installed("Link.scpt")).c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(execute("Link", "greet").called);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Create apple script task error: "), std::string::npos);
    EXPECT_EQ(kz::test::Toasts(window_), (std::vector<kz::test::Toast>{{KZAppleScript::scriptText("Script task creation failed"), 20000}}));
    EXPECT_FALSE(KZAppleScript::scriptFileHasInstalled("../Tools.scpt"));
    EXPECT_FALSE(KZAppleScript::scriptFileHasInstalled(""));
}

TEST_F(KZAppleScriptTest, AnInstalledScriptIsReadAndRunOffTheCallersThread) {
    sandboxed();
    // The body waits, a bounded while, for the test to go on after the call has returned; it notes
    // whether that happened.
    std::string release = host("/Users/tester/release"), noted = host("/Users/tester/noted");
    test::writeScript(installed("Tools.scpt"), "for i in $(seq 500); do [ -e '" + release + "' ] && break; sleep 0.01; done\n"
                                               "[ -e '" + release + "' ] && echo released >> '" + noted + "' || echo waited >> '" + noted + "'\n" +
                                               kBody);
    auto done = std::make_shared<Done>();
    KZAppleScript::executeScript("Tools", "greet", Array{"a", "b", "c"}, [done](D::Descriptor result, std::shared_ptr<NSError>) {
        done->called = true;
        done->onMain = RunLoop::isMainThread();
        done->result = result ? result->stringValue() : std::nullopt;
    });
    std::ofstream(release) << "go";
    EXPECT_TRUE(runUntil([&] { return done->called; }, 20));
    EXPECT_TRUE(done->onMain);
    EXPECT_EQ(done->result, "hello a, b and c");
    std::ifstream notes(noted);
    std::string first;
    std::getline(notes, first);
    EXPECT_EQ(first, "released") << "the body ran before the call returned";
}

TEST_F(KZAppleScriptTest, WithoutABundleIdentifierThereIsNoScriptsFolder) {
    NSBundle::setMain(NSBundle::make(sim::installBundle("/Applications/Anonymous.app", Dictionary{{"CFBundleName", "Anonymous"}})));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KZAppleScript::getScriptLocalURL());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("获取脚本安装路径失败："), std::string::npos);
}
