#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "Classes/Main/LifecycleTest.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/Config.h"
#include "Sim/MenuBar.h"

namespace zorvo {
class ApplicationModel;
}

namespace zorvo::test {

// The tool's switcher on a fresh machine: the default settings (Option-Tab), both permissions
// granted, and helpers that run applications, give them windows and press the hot key.
class SwitcherTest : public LifecycleTest {
protected:
    static constexpr std::uint16_t kTab = 48;
    static constexpr std::uint64_t kShift = 0x20000, kOption = 0x80000;

    void SetUp() override;
    // Another machine like the first, for the next case of a table.
    void freshMachine() {
        TearDown();
        SetUp();
    }

    std::shared_ptr<DisplayManager> manager() { return DisplayManager::shared(); }
    std::shared_ptr<Config> config();
    std::int32_t toolPid();

    // A running application with this bundle (an empty text leaves the identifier or the path out).
    std::shared_ptr<mac::NSRunningApplication> runApp(const std::string& bundleIdentifier, const std::string& path, std::int64_t policy = 0,
                                                      std::optional<std::vector<mac::sim::MenuItem>> menuBar = std::nullopt);
    // A window of the application, its frame in window-server coordinates; its number.
    std::uint32_t addWindow(const std::shared_ptr<mac::NSRunningApplication>& app, const std::string& title, mac::CGRect frame);
    // The tracked model of that very application, if any.
    std::shared_ptr<ApplicationModel> modelOf(const std::shared_ptr<mac::NSRunningApplication>& app);
    // The application's windows found now, the first stamped with that focus time.
    void focus(const std::shared_ptr<mac::NSRunningApplication>& app, double time);
    void grantScreenRecording(bool granted);
    struct NotesAndMail {
        std::shared_ptr<mac::NSRunningApplication> notes, mail;
    };
    // Notes with "Groceries" and Mail with "Inbox", tracked by a started manager; Inbox was focused
    // last. Settings the manager reads at its start are made before.
    NotesAndMail notesAndMail();

    // Option-Tab pressed and let go of Tab while Option stays held, and the main queue run.
    void pressHotKey();
    // The titles of the entries the panels hold, in order ("" for an application entry).
    std::vector<std::string> shownTitles();
    std::string frontmostIdentifier();
};

}  // namespace zorvo::test
