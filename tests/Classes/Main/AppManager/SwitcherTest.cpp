/*
 * Builds the simulated machine that switcher tests run on and drives it. SetUp gives the shared
 * AppManager a fresh default Config and grants the accessibility and screen-recording permissions.
 * runApp and addWindow then add processes and windows to the machine. modelOf and focus read the
 * models the started manager tracks and stamp focus times, so that the order of entries is known.
 * pressHotKey and shownTitles press the switcher's key and read what its panels hold. focus only
 * finds a model once the manager has started and picked up the application.
 */
#include "Classes/Main/AppManager/SwitcherTest.h"

#include "AppKit/NSWorkspace.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/MachineBundles.h"
#include "Main/AppManager/AppManager.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "Sim/Permissions.h"

namespace zorvo::test {

void SwitcherTest::SetUp() {
    LifecycleTest::SetUp();
    // Config::make() gives the defaults, so each case starts from Option-Tab and the default
    // settings, whatever an earlier case set.
    AppManager::shared()->setConfig(Config::make());
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::accessibility, true);
    grantScreenRecording(true);
}

std::shared_ptr<Config> SwitcherTest::config() { return AppManager::shared()->config(); }

// Falls back to 0 when the machine reports no current process.
std::int32_t SwitcherTest::toolPid() { return machine().currentProcess().value_or(0); }

std::shared_ptr<mac::NSRunningApplication> SwitcherTest::runApp(const std::string& bundleIdentifier, const std::string& path,
                                                                std::int64_t policy, std::optional<std::vector<mac::sim::MenuItem>> menuBar) {
    mac::sim::Process process;
    process.bundleIdentifier = bundleIdentifier;
    process.bundlePath = path;
    // The last dot-separated part of the identifier: "com.apple.Notes" gives "Notes". With no dot,
    // rfind gives npos, and npos + 1 wraps to 0, so the whole identifier is kept.
    process.localizedName = bundleIdentifier.empty() ? "Bare" : bundleIdentifier.substr(bundleIdentifier.rfind('.') + 1);
    // An installed bundle, so that the application has an executable as the window list's owners do.
    if (!path.empty()) mac::sim::installBundle(path, mac::Dictionary{{"CFBundleIdentifier", bundleIdentifier}, {"CFBundleExecutable", process.localizedName}});
    process.activationPolicy = policy;
    process.menuBar = std::move(menuBar);
    // addProcess gives the new process's identifier, and the running application is looked up by
    // it.
    return mac::NSRunningApplication::runningApplicationWithProcessIdentifier(machine().addProcess(process));
}

std::uint32_t SwitcherTest::addWindow(const std::shared_ptr<mac::NSRunningApplication>& app, const std::string& title, mac::CGRect frame) {
    mac::sim::Window window;
    window.ownerPid = app->processIdentifier();
    window.title = title;
    window.frame = frame;
    // The number the machine assigns the window, which the window list reports.
    return machine().addWindow(window);
}

std::shared_ptr<ApplicationModel> SwitcherTest::modelOf(const std::shared_ptr<mac::NSRunningApplication>& app) {
    // Compares the shared pointers, not process identifiers, so only that same object matches.
    for (const auto& model : manager()->appArr())
        if (model->runningApp() == app) return model;
    return nullptr;
}

SwitcherTest::NotesAndMail SwitcherTest::notesAndMail() {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    auto mail = runApp("com.apple.mail", "/Applications/Mail.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    addWindow(mail, "Inbox", {200, 150, 900, 600});
    // Started once both applications and their windows exist, and before focus, which looks up the
    // models the manager tracks.
    manager()->start();
    // Mail's later time, 20 against 10, makes Inbox the most recently focused window.
    focus(notes, 10);
    focus(mail, 20);
    return {notes, mail};
}

void SwitcherTest::focus(const std::shared_ptr<mac::NSRunningApplication>& app, double time) {
    auto model = modelOf(app);
    // An ASSERT here ends only this helper; the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_NE(model, nullptr);
    // Fills windows() from the machine before the first one is indexed.
    model->getWindows();
    ASSERT_FALSE(model->windows().empty());
    model->windows()[0]->setLastFocusedTimeInterval(time);
}

void SwitcherTest::grantScreenRecording(bool granted) {
    mac::sim::Permissions::shared().setGranted(mac::sim::Permissions::Kind::screenRecording, granted);
}

void SwitcherTest::pressHotKey() {
    // Option is in the flags of both events and is never released on its own, so the switcher sees
    // it still held after Tab goes up.
    machine().keyDown(kTab, kOption);
    machine().keyUp(kTab, kOption);
    runFor(0.01);
}

std::vector<std::string> SwitcherTest::shownTitles() {
    std::vector<std::string> titles;
    for (const auto& panel : manager()->shownEntries())
        for (const auto& entry : panel) titles.push_back(entry->isApp() ? "" : entry->windowModel()->title());
    return titles;
}

std::string SwitcherTest::frontmostIdentifier() {
    auto app = mac::NSWorkspace::shared()->frontmostApplication();
    // Empty both when no application is frontmost and when it has no bundle identifier.
    return app ? app->bundleIdentifier().value_or("") : "";
}

}  // namespace zorvo::test
