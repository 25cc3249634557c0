/*
 * Exercises the simulated NSWorkspace on a MachineTest machine: bundle lookups by identifier,
 * launching and opening applications, opening URLs, and how process starts and quits reach
 * observers. Each test installs bundles with the fixture's install helper and drives the workspace
 * or the machine directly. It then checks the machine's process list, its frontmost process, or
 * what observers recorded. Watcher is a key-value observer that turns every runningApplications
 * change into a Change, so a test can compare the whole sequence at once. Asynchronous results are
 * only seen after the test runs the main run loop with runFor or runUntil.
 */
#include "AppKit/NSWorkspace.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
// Key-value observer that records each runningApplications change in changes. It also checks that
// every change comes under that key path and on the main thread.
class Watcher : public NSObject {
    MAC_OBJECT(Watcher)
public:
    // Construction goes through alloc because the constructor is private, so a Watcher is always
    // held by shared_ptr, as addObserver takes it.
    static std::shared_ptr<Watcher> make() { return alloc<Watcher>(); }
    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<NSObject>&, const Dictionary& change,
                                void*) override {
        EXPECT_EQ(keyPath, "runningApplications");
        EXPECT_TRUE(RunLoop::isMainThread());
        // The kind is read from the change dictionary; indexes and apps are filled below and stay
        // empty when the change carries none.
        Change seen{change[NSKeyValueChangeKindKey].integerValue(), {}, {}};
        if (auto indexes = change[NSKeyValueChangeIndexesKey].array())
            for (const auto& i : *indexes) seen.indexes.push_back(i.integerValue());
        // Old entries are listed before new ones, each prefixed with its key and the application's
        // localized name (empty when it has none), so a removal of Notes reads "old Notes".
        for (const char* key : {NSKeyValueChangeOldKey, NSKeyValueChangeNewKey})
            if (auto apps = change[key].array())
                for (const auto& app : *apps) seen.apps.push_back(std::string(key) + " " + app.objectAs<NSRunningApplication>()->localizedName().value_or(""));
        changes.push_back(seen);
    }
    // One key-value change: its kind, indexes and the applications it carries ("old Notes", "new Mail").
    struct Change {
        std::int64_t kind;
        std::vector<std::int64_t> indexes;
        std::vector<std::string> apps;
        bool operator==(const Change&) const = default;
    };
    // Filled in delivery order; tests compare it whole against the expected sequence.
    std::vector<Change> changes;

private:
    Watcher() = default;
};
}  // namespace

MAC_OBJECT_IMPL(Watcher, NSObject)

class NSWorkspaceTest : public test::MachineTest {
protected:
    // Notifications are expected to name this same object as their sender.
    std::shared_ptr<NSWorkspace> workspace() { return NSWorkspace::shared(); }
    // Writes a bundle whose Info.plist has the given identifier and a name taken from the last
    // path component, e.g. "/Applications/Notes.app" gets "Notes.app", which is the localizedName
    // the notification test expects.
    std::string install(const std::string& path, const std::string& id) {
        return mac::sim::installBundle(path, Dictionary{{"CFBundleIdentifier", id}, {"CFBundleName", URL::fileURL(path).lastPathComponent()}});
    }
    // Reduces URLs to their paths so expectations can be plain string lists.
    std::vector<std::string> paths(const std::vector<URL>& urls) {
        std::vector<std::string> result;
        for (const auto& u : urls) result.push_back(u.path());
        return result;
    }
};

TEST_F(NSWorkspaceTest, ApplicationURLsComeFromRegisteredBundlesInRegistrationOrder) {
    // Two bundles share the notes identifier, the second spelled with different case. Both are
    // expected back, so matching ignores case, and they come in registration order, so the
    // Downloads copy comes first.
    install("/Users/tester/Downloads/Notes.app", "com.example.notes");
    install("/Applications/Other.app", "com.example.other");
    install("/Applications/Notes.app", "com.Example.Notes");
    machine().registerBundle("/Applications/Gone.app");  // registered, but no folder
    // A bundle whose Info.plist stops mid-key; like Gone.app it must be left out of the results
    // without failing the lookup.
    std::filesystem::create_directories(host("/Applications/Damaged.app/Contents"));
    std::ofstream(host("/Applications/Damaged.app/Contents/Info.plist")) << "<plist><dict><key>CFBundleIdentifier";
    machine().registerBundle("/Applications/Damaged.app");

    EXPECT_EQ(paths(workspace()->URLsForApplicationsWithBundleIdentifier("com.example.notes")),
              (std::vector<std::string>{"/Users/tester/Downloads/Notes.app", "/Applications/Notes.app"}));
    // The single lookup returns the first match in that same order.
    EXPECT_EQ(workspace()->URLForApplicationWithBundleIdentifier("com.example.notes")->path(), "/Users/tester/Downloads/Notes.app");
    EXPECT_TRUE(workspace()->URLsForApplicationsWithBundleIdentifier("com.example.none").empty());
    EXPECT_FALSE(workspace()->URLForApplicationWithBundleIdentifier(""));

    // With the machine reporting this older system version, the list lookup yields nothing while
    // the single lookup still finds the application.
    machine().setOSVersion({11, 7, 0});
    EXPECT_TRUE(workspace()->URLsForApplicationsWithBundleIdentifier("com.example.notes").empty());
    EXPECT_TRUE(workspace()->URLForApplicationWithBundleIdentifier("com.example.notes"));
}

TEST_F(NSWorkspaceTest, LaunchingByNameOrIdentifierStartsOrBringsForward) {
    install("/Applications/Notes.app", "com.example.notes");
    // Launching by the bare name finds the bundle by its folder name, starts one process with the
    // bundle's identifier and makes it frontmost.
    ASSERT_TRUE(workspace()->launchApplication("Notes"));
    ASSERT_EQ(machine().processes().size(), 1u);
    auto notes = machine().processes()[0];
    EXPECT_EQ(notes->bundleIdentifier, "com.example.notes");
    EXPECT_EQ(machine().frontmostProcess(), notes->pid);

    // Clearing the frontmost process makes it visible below that a second launch brings the
    // running process forward instead of starting another.
    machine().setFrontmostProcess(std::nullopt);
    // The name with its .app suffix and the full path both resolve to the same bundle.
    EXPECT_TRUE(workspace()->launchApplication("Notes.app"));
    EXPECT_TRUE(workspace()->launchApplication("/Applications/Notes.app"));
    EXPECT_EQ(machine().processes().size(), 1u);
    EXPECT_EQ(machine().frontmostProcess(), notes->pid);
    EXPECT_FALSE(workspace()->launchApplication("Missing"));
    EXPECT_FALSE(workspace()->launchApplication(""));

    install("/Applications/Mail.app", "com.example.mail");
    // Without activation the frontmost process stays Notes, and with hide the new Mail process
    // starts hidden.
    ASSERT_TRUE(workspace()->launchAppWithBundleIdentifier("com.example.mail", NSWorkspaceLaunchWithoutActivation | NSWorkspaceLaunchAndHide));
    auto mail = machine().processes().back();
    EXPECT_EQ(mail->bundleIdentifier, "com.example.mail");
    EXPECT_TRUE(mail->hidden);
    EXPECT_EQ(machine().frontmostProcess(), notes->pid);
    // A new-instance launch starts a second Mail process even though one runs, bringing the count
    // to three.
    EXPECT_TRUE(workspace()->launchAppWithBundleIdentifier("com.example.mail", NSWorkspaceLaunchNewInstance));
    EXPECT_EQ(machine().processes().size(), 3u);
    EXPECT_FALSE(workspace()->launchAppWithBundleIdentifier("com.example.none", NSWorkspaceLaunchDefault));
}

TEST_F(NSWorkspaceTest, OpeningAnApplicationCompletesOnAGlobalQueue) {
    install("/Applications/Notes.app", "com.example.notes");
    auto configuration = NSWorkspaceOpenConfiguration::make();
    configuration->setActivates(false);
    configuration->setArguments({"--fresh", "a b"});

    // What the completion handler reported and whether it ran on the main thread; onMain starts
    // true, so the default Result returned after a timeout fails the off-main check.
    struct Result {
        std::shared_ptr<NSRunningApplication> app;
        std::shared_ptr<NSError> error;
        bool onMain = true;
    };
    auto open = [&](const URL& url) {
        // Shared so that the handler, which may finish on another thread after this lambda has
        // returned, still writes into live storage.
        auto result = std::make_shared<std::optional<Result>>();
        workspace()->openApplicationAtURL(url, configuration, [result](auto app, auto error) {
            // The thread is sampled inside the handler, and the result is then handed to the main
            // queue, so it is stored on the thread that reads it.
            bool onMain = RunLoop::isMainThread();
            DispatchQueue::main().async([result, app, error, onMain] { *result = Result{app, error, onMain}; });
        });
        // Runs the main run loop until the result is stored; on timeout the default Result is
        // returned and the assertions below fail.
        EXPECT_TRUE(runUntil([&] { return result->has_value(); }));
        return result->value_or(Result{});
    };

    auto launched = open(URL::fileURL("/Applications/Notes.app", true));
    ASSERT_TRUE(launched.app);
    EXPECT_FALSE(launched.error);
    EXPECT_FALSE(launched.onMain);
    EXPECT_EQ(launched.app->bundleIdentifier(), "com.example.notes");
    // The configured arguments reach the process unchanged, with "a b" kept as one argument.
    EXPECT_EQ(machine().process(launched.app->processIdentifier())->arguments, (std::vector<std::string>{"--fresh", "a b"}));
    EXPECT_FALSE(launched.app->isActive());

    configuration->setActivates(true);
    // Opening an already running application returns the same NSRunningApplication and, with
    // activates now true, makes it active.
    auto again = open(URL::fileURL("/Applications/Notes.app", true));
    EXPECT_EQ(again.app, launched.app);
    EXPECT_TRUE(launched.app->isActive());

    auto missing = open(URL::fileURL("/Applications/Missing.app", true));
    EXPECT_FALSE(missing.app);
    ASSERT_TRUE(missing.error);
    // A missing bundle completes with no application and an error in the OSStatus domain.
    EXPECT_EQ(missing.error->domain(), NSOSStatusErrorDomain);
}

TEST_F(NSWorkspaceTest, ProcessChangesArriveAsNotificationsAndObservableChangesOnTheMainQueue) {
    auto watcher = Watcher::make();
    // The old and new options make each change carry the removed or inserted applications, which
    // Watcher records.
    workspace()->addObserver(watcher, "runningApplications", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, nullptr);
    std::vector<std::pair<std::string, std::string>> seen;  // name, application's name
    std::vector<ObjectRef> tokens;
    for (const char* name : {NSWorkspaceDidLaunchApplicationNotification, NSWorkspaceDidTerminateApplicationNotification,
                             NSWorkspaceDidActivateApplicationNotification}) {
        // The tokens are kept so the block observers can be removed at the end; each block
        // captures seen by reference and must not outlive this test.
        tokens.push_back(workspace()->notificationCenter()->addObserverForName(name, nullptr, nullptr, [&](const auto& n) {
            EXPECT_TRUE(RunLoop::isMainThread());
            EXPECT_EQ(n->object(), workspace());
            // template is needed because n is the parameter of a generic lambda, so the member
            // call depends on its type; "?" marks a notification without an application.
            auto app = (*n->userInfo())[NSWorkspaceApplicationKey].template objectAs<NSRunningApplication>();
            seen.push_back({n->name(), app ? app->localizedName().value_or("") : "?"});
        }));
    }

    install("/Applications/Notes.app", "com.example.notes");
    // The launch is made on another thread and joined, so its notifications are already queued,
    // but not delivered, when checked below.
    std::thread([&] { mac::sim::launchBundle("/Applications/Notes.app", {}, true); }).join();
    EXPECT_TRUE(seen.empty());  // nothing until the main queue runs
    // One pass of the main queue delivers the launch and activation, after which exactly one
    // application is listed.
    runFor(0);
    ASSERT_EQ(workspace()->runningApplications().size(), 1u);
    // Terminating through NSRunningApplication ends the process; the next pass delivers the
    // termination.
    workspace()->runningApplications()[0]->terminate();
    runFor(0);

    // The order is launch, then activation, then termination. The key-value changes carry only the
    // insertion and the removal, both at index 0 of the one-entry list.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{NSWorkspaceDidLaunchApplicationNotification, "Notes.app"},
                                                                     {NSWorkspaceDidActivateApplicationNotification, "Notes.app"},
                                                                     {NSWorkspaceDidTerminateApplicationNotification, "Notes.app"}}));
    EXPECT_EQ(watcher->changes, (std::vector<Watcher::Change>{{NSKeyValueChangeInsertion, {0}, {"new Notes.app"}},
                                                              {NSKeyValueChangeRemoval, {0}, {"old Notes.app"}}}));
    // Both kinds of observer are removed before the test ends, because they refer to watcher and
    // seen.
    workspace()->removeObserver(watcher.get(), "runningApplications");
    for (const auto& token : tokens) workspace()->notificationCenter()->removeObserver(token.get());
}

TEST_F(NSWorkspaceTest, OpenURLOpensBundlesFilesAndHandledLinks) {
    install("/Applications/Notes.app", "com.example.notes");
    // Only the readme is written to the host, so missing.txt has no file behind it.
    std::ofstream(host("/Users/tester/readme.txt")) << "hi";
    struct Case {
        std::string url;
        bool opens;
    };
    // Each URL with whether openURL should succeed: the bundle, the existing file and the https
    // and mailto links open; the missing file and the unknown scheme do not.
    const std::vector<Case> cases = {
        {URL::fileURL("/Applications/Notes.app", true).absoluteString(), true},
        {URL::fileURL("/Users/tester/readme.txt").absoluteString(), true},
        {URL::fileURL("/Users/tester/missing.txt").absoluteString(), false},
        {"https://example.com/page", true},
        {"mailto:someone@example.com", true},
        {"unknown-scheme://x", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Labels any failure with the URL being tried.
        SCOPED_TRACE(c.url);
        auto url = URL::make(c.url);
        ASSERT_TRUE(url);
        // Only the successful opens are expected in openedURLs, in the order they were made.
        EXPECT_EQ(workspace()->openURL(*url), c.opens);
        if (c.opens) expected.push_back(c.url);
    }
    std::vector<std::string> opened;
    for (const auto& u : workspace()->openedURLs()) opened.push_back(u.absoluteString());
    EXPECT_EQ(opened, expected);
    // Of all the opens, only the bundle starts a process on the machine; the file and the links
    // add none.
    ASSERT_EQ(machine().processes().size(), 1u);
    EXPECT_EQ(machine().processes()[0]->bundleIdentifier, "com.example.notes");
}

// macOS sends each start and quit as its own change carrying only that application, at its index in
// the list; processes that are no applications are never listed.
TEST_F(NSWorkspaceTest, RunningApplicationsChangeByInsertionsAndRemovalsOfTheChangedApplicationsOnly) {
    // Adds a process straight to the machine and returns its pid; a process added with
    // isApplication false must never appear in the list.
    auto add = [&](const std::string& name, bool application = true) {
        sim::Process p;
        p.localizedName = name;
        p.isApplication = application;
        return machine().addProcess(p);
    };
    add("Finder");
    auto mail = add("Mail");
    // Delivers the changes for Finder and Mail before the watcher exists, so it sees none of them
    // and the list starts as Finder at 0, Mail at 1.
    runFor(0);
    auto watcher = Watcher::make();
    workspace()->addObserver(watcher, "runningApplications", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, nullptr);

    auto server = add("Window Server", false);
    auto notes = add("Notes");
    machine().endProcess(mail);
    machine().endProcess(server);
    add("Music");
    runFor(0);
    machine().endProcess(notes);
    runFor(0);

    // Trace: Notes joins as Finder, Mail, Notes at index 2. Mail's end removes index 1, leaving
    // Finder, Notes, and the server's start and end change nothing. Music joins at 2, and Notes'
    // end removes index 1, leaving Finder, Music.
    EXPECT_EQ(watcher->changes, (std::vector<Watcher::Change>{{NSKeyValueChangeInsertion, {2}, {"new Notes"}},
                                                              {NSKeyValueChangeRemoval, {1}, {"old Mail"}},
                                                              {NSKeyValueChangeInsertion, {2}, {"new Music"}},
                                                              {NSKeyValueChangeRemoval, {1}, {"old Notes"}}}));
    std::vector<std::string> listed;
    // Reading the list through key-value coding must give the same entries as the accessor.
    for (const auto& app : workspace()->valueForKey("runningApplications").arrayValue().value_or(Array{}))
        listed.push_back(app.objectAs<NSRunningApplication>()->localizedName().value_or(""));
    EXPECT_EQ(listed, (std::vector<std::string>{"Finder", "Music"}));
    EXPECT_EQ(workspace()->runningApplications().size(), 2u);
    // The ended non-application process has no running application for its pid.
    EXPECT_FALSE(NSRunningApplication::runningApplicationWithProcessIdentifier(server));
    // Removed before watcher goes out of scope.
    workspace()->removeObserver(watcher.get(), "runningApplications");
}
