/*
 * Tests the kz helpers that find installed applications by bundle identifier, read their info
 * values, and check or launch running apps. All run on a simulated machine whose workspace lists
 * the installed bundles and the running processes. From OS 12 a copy under /Applications wins,
 * then the highest version compared number by number. Before 12 the workspace's single preferred
 * copy is taken as it stands. Build products under the developer DerivedData folder never count.
 * The launch tests check delays, callbacks, and which thread and order answers arrive in.
 */
#include "KZKit/KZInstalledApps.h"

#include <filesystem>
#include <fstream>

#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"

using namespace mac;

class KZInstalledAppsTest : public test::MachineTest {
protected:
    // Every bundle gets the name "Notes", so launching by name can find it. The version is left
    // out when absent, and it can be a non-text value to test how such versions sort.
    std::string install(const std::string& path, const std::string& id, std::optional<Value> version) {
        Dictionary info{{"CFBundleIdentifier", id}, {"CFBundleName", "Notes"}};
        if (version) info.set("CFBundleShortVersionString", *version);
        return mac::sim::installBundle(path, info);
    }
    std::string appPath(const std::string& id) {
        auto url = kz::AppUrl(id);
        return url ? url->path() : "<none>";
    }
    // Adds a running process and returns what addProcess gives, which the tests compare with
    // frontmostProcess.
    std::int32_t runApp(const std::string& id, const std::string& name) {
        sim::Process p;
        p.bundleIdentifier = id;
        p.localizedName = name;
        return machine().addProcess(p);
    }
};

// "1.10" outranks "1.9", so versions compare by number, not as text. Still, the /Applications copy
// at 1.9 beats the Downloads copy at 1.10, and a copy with no version loses to both.
TEST_F(KZInstalledAppsTest, AppUrlPrefersApplicationsThenTheNewestVersion) {
    install("/Users/tester/Downloads/Notes.app", "com.example.notes", Value("1.10"));
    install("/Applications/Notes.app", "com.example.notes", Value("1.9"));
    EXPECT_EQ(appPath("com.example.notes"), "/Applications/Notes.app");
    EXPECT_TRUE(kz::AppIsInstalled("com.example.notes"));
    EXPECT_EQ(kz::AppVersion("com.example.notes"), "1.9");

    install("/Users/tester/Old/Notes.app", "com.example.tool", Value("1.9"));
    install("/Users/tester/New/Notes.app", "com.example.tool", Value("1.10"));
    install("/Users/tester/None/Notes.app", "com.example.tool", std::nullopt);
    EXPECT_EQ(appPath("com.example.tool"), "/Users/tester/New/Notes.app");
    EXPECT_EQ(kz::AppVersion("com.example.tool"), "1.10");

    // Equal versions keep the order the workspace lists them in.
    install("/Users/tester/A/Same.app", "com.example.same", Value("2.0"));
    install("/Users/tester/B/Same.app", "com.example.same", Value("2.0"));
    EXPECT_EQ(appPath("com.example.same"), "/Users/tester/A/Same.app");
}

// The DerivedData copy is skipped even though it has the highest version. With only that copy
// installed, there is no URL, the app is not installed, and there is no version.
TEST_F(KZInstalledAppsTest, BuildProductsOfTheDevelopmentToolsDoNotCount) {
    const std::string derived = "/Users/tester/Library/Developer/Xcode/DerivedData/Notes/Build/Products/Debug/Notes.app";
    install(derived, "com.example.notes", Value("9.0"));
    EXPECT_EQ(appPath("com.example.notes"), "<none>");
    EXPECT_FALSE(kz::AppIsInstalled("com.example.notes"));
    EXPECT_FALSE(kz::AppVersion("com.example.notes"));

    install("/Users/tester/Notes.app", "com.example.notes", Value("1.0"));
    EXPECT_EQ(appPath("com.example.notes"), "/Users/tester/Notes.app");
    EXPECT_EQ(appPath("com.example.missing"), "<none>");
}

// At 11.6 the workspace's preferred URL is used without the folder or version rules. When it
// points at the build product, the result is none despite the /Applications copy, and here the
// copy installed first wins over a newer one in /Applications.
TEST_F(KZInstalledAppsTest, BeforeMacOS12TheWorkspacesSingleURLIsTaken) {
    machine().setOSVersion({11, 6, 0});
    const std::string derived = "/Users/tester/Library/Developer/Xcode/DerivedData/Notes.app";
    install(derived, "com.example.notes", Value("9.0"));
    install("/Applications/Notes.app", "com.example.notes", Value("1.0"));
    EXPECT_EQ(appPath("com.example.notes"), "<none>");  // the preferred copy is the build product

    install("/Users/tester/Mail.app", "com.example.mail", Value("1.0"));
    install("/Applications/Mail.app", "com.example.mail", Value("2.0"));
    EXPECT_EQ(appPath("com.example.mail"), "/Users/tester/Mail.app");
}

// A bundle with no info file, a truncated one, a missing folder, or a version that is not text all
// give no version and no value for that key. Other keys of the same bundle still read.
TEST_F(KZInstalledAppsTest, UnreadableBundlesGiveAbsentValues) {
    std::filesystem::create_directories(host("/Applications/Bare.app/Contents"));
    std::filesystem::create_directories(host("/Applications/Damaged.app/Contents"));
    std::ofstream(host("/Applications/Damaged.app/Contents/Info.plist")) << "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdent";
    install("/Applications/Typed.app", "com.example.typed", Value(std::int64_t{3}));
    install("/Applications/Typed2.app", "com.example.typed", Value("1.0"));

    for (const std::string path : {"/Applications/Bare.app", "/Applications/Damaged.app", "/Applications/Missing.app", "/Applications/Typed.app"}) {
        SCOPED_TRACE(path);
        auto url = URL::fileURL(path, true);
        EXPECT_FALSE(kz::AppVersion(url));
        EXPECT_FALSE(kz::AppInfoValue("CFBundleShortVersionString", url));
    }
    EXPECT_EQ(kz::AppInfoValue("CFBundleIdentifier", URL::fileURL("/Applications/Typed.app", true)), "com.example.typed");
    // A version that is not a text sorts as "0".
    EXPECT_EQ(appPath("com.example.typed"), "/Applications/Typed2.app");
    // Reading by identifier goes through the chosen copy, and an unknown identifier gives no
    // value.
    EXPECT_EQ(kz::AppInfoValue("CFBundleName", "com.example.typed"), "Notes");
    EXPECT_FALSE(kz::AppInfoValue("CFBundleName", "com.example.missing"));
}

TEST_F(KZInstalledAppsTest, AppIsRunningLooksAtTheRunningApplications) {
    runApp("com.example.notes", "Notes");
    EXPECT_TRUE(kz::AppIsRunning("com.example.notes"));
    EXPECT_FALSE(kz::AppIsRunning("com.example.mail"));
    // An empty identifier matches no running app.
    EXPECT_FALSE(kz::AppIsRunning(""));
}

// The app is already running, so nothing is launched. The callback waits the full second: it has
// not run at 0.9 s and has run by 1.1 s.
TEST_F(KZInstalledAppsTest, RunAppWithNameCallsBackAfterTheDelayWithoutLaunchingARunningApp) {
    install("/Applications/Notes.app", "com.example.notes", Value("1.0"));
    runApp("com.example.notes", "Notes");
    int calls = 0;
    kz::RunAppWithName("Notes", 1.0, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    runFor(0.9);
    EXPECT_EQ(calls, 0);
    runFor(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(machine().processes().size(), 1u);
}

// Notes is not running, so it is launched, and with a zero delay the callback runs before the call
// returns. An unknown name launches nothing and never calls back. A null closure is accepted.
TEST_F(KZInstalledAppsTest, RunAppWithNameLaunchesOrGivesUpQuietly) {
    install("/Applications/Notes.app", "com.example.notes", Value("1.0"));
    int calls = 0;
    kz::RunAppWithName("Notes", 0, [&] { ++calls; });
    EXPECT_EQ(calls, 1);  // at once
    ASSERT_EQ(machine().processes().size(), 1u);
    EXPECT_EQ(machine().processes()[0]->bundleIdentifier, "com.example.notes");

    kz::RunAppWithName("Missing", 0.5, [&] { ++calls; });
    runFor(1);
    EXPECT_EQ(calls, 1);
    kz::RunAppWithName("Notes", 0, nullptr);  // no closure: nothing to call
}

// An already-running app answers true before the call returns and is not brought forward. An
// unknown identifier answers false at once. A launch answers later on the main queue, passes the
// given arguments, and does not make the new app frontmost.
TEST_F(KZInstalledAppsTest, RunAppWithBundleIDOpensOrReports) {
    install("/Applications/Notes.app", "com.example.notes", Value("1.0"));
    auto mail = runApp("com.example.mail", "Mail");
    std::vector<bool> answers;
    auto record = [&](bool ok) {
        // Every answer must arrive on the main thread.
        EXPECT_TRUE(RunLoop::isMainThread());
        answers.push_back(ok);
    };

    kz::RunAppWithBundleID("com.example.mail", std::nullopt, true, record);
    EXPECT_EQ(answers, std::vector<bool>{true});  // at once, and not brought forward
    EXPECT_NE(machine().frontmostProcess(), mail);

    kz::RunAppWithBundleID("com.example.missing", std::nullopt, true, record);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    kz::RunAppWithBundleID("com.example.notes", std::vector<std::string>{"--quiet"}, false, record);
    EXPECT_EQ(answers.size(), 2u);  // comes back later, on the main queue
    // runUntil spins the run loop until the asynchronous third answer comes in.
    ASSERT_TRUE(runUntil([&] { return answers.size() == 3; }));
    EXPECT_TRUE(answers[2]);
    ASSERT_EQ(machine().processes().size(), 2u);
    auto notes = machine().processes()[1];
    EXPECT_EQ(notes->bundleIdentifier, "com.example.notes");
    EXPECT_EQ(notes->arguments, std::vector<std::string>{"--quiet"});
    EXPECT_NE(machine().frontmostProcess(), notes->pid);
}

// At 10.15.7 the arguments are dropped, the answer comes before the call returns, and the launched
// app becomes frontmost. An unknown identifier still answers false.
TEST_F(KZInstalledAppsTest, RunAppWithBundleIDBeforeMacOS11LaunchesWithoutArguments) {
    machine().setOSVersion({10, 15, 7});
    install("/Applications/Notes.app", "com.example.notes", Value("1.0"));
    std::vector<bool> answers;
    kz::RunAppWithBundleID("com.example.notes", std::vector<std::string>{"--ignored"}, true, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    ASSERT_EQ(machine().processes().size(), 1u);
    EXPECT_TRUE(machine().processes()[0]->arguments.empty());
    EXPECT_EQ(machine().frontmostProcess(), machine().processes()[0]->pid);

    kz::RunAppWithBundleID("com.example.missing", std::nullopt, false, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}
