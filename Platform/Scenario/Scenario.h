#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Result.h"
#include "ObjC/Value.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Machine.h"
#include "Sim/PanelAnswer.h"
#include "Sim/Permissions.h"

namespace mac::sim {

// One application of a scenario: installed as a bundle folder, running as a process, or both.
struct ScenarioApplication {
    std::string bundleIdentifier;
    std::string name;
    std::string path;  // Mac path of the bundle
    std::string version;
    std::int64_t activationPolicy = 0;  // 0 regular, 1 accessory, 2 prohibited
    bool installed = true;
    bool running = true;
    bool finishedLaunching = true;  // false: it starts still launching, and its windows come when it finishes
    std::string executable;         // Mac path of a bare executable: an application without a bundle
    Process::TerminateOutcome onQuit = Process::TerminateOutcome::quits;
    std::optional<PictureSource> icon;  // written into the bundle as its icon file
    std::vector<Window> windows;  // owner pid filled in when the process starts
    std::optional<std::vector<MenuItem>> menuBar;  // the standard menus unless the scenario says
    bool hung = false;  // answers no Accessibility call
};

// A failure of Accessibility calls the scenario injects; the application is named by its bundle
// identifier (empty: any application).
struct ScenarioFault {
    std::string bundleIdentifier;
    AXFault fault;
};

// One step of a scenario's timeline, `at` seconds after the timeline is scheduled.
struct ScenarioEvent {
    enum class Type {
        keyDown,
        keyUp,
        flagsChanged,
        quitApp,
        postDistributedNotification,
        darkMode,
        activateApp,
        focusWindow,
        openWindow,
        closeWindow,
        moveWindow,
        resizeWindow,
        retitleWindow,
        minimizeWindow,
        deminimizeWindow,
        switchSpace,
        moveMouse,
        click,
        mouseDown,
        mouseDrag,
        mouseUp,
        failAccessibility,
        hangApp,
        launchApp,
        finishLaunch,
        hideApp,
        showApp,
        grantPermission,
        revokePermission,
        storeDefaults,
        changeScreens,
    };
    double at = 0;
    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    bool isARepeat = false;
    bool dark = false;  // darkMode: the system's dark setting from now on
    bool finished = true;  // launchApp: false starts it still launching, until finishLaunch
    // The bundle identifier of the application (quitApp, launchApp, finishLaunch, hideApp, showApp,
    // and the application events), the name of the notification to post, or the defaults domain
    // (or app group) to store into.
    std::string target;
    Dictionary values;  // storeDefaults: what is stored
    std::uint32_t window = 0;  // the window-server number of the window a window event changes
    CGPoint point;             // where the window moves, its new size, or where the pointer goes
    std::string title;         // retitleWindow
    Window newWindow;          // openWindow
    std::uint64_t space = 1;   // switchSpace
    ScenarioFault fault;       // failAccessibility
    bool hung = true;          // hangApp: whether the application stops answering or answers again
    Permissions::Kind permission = Permissions::Kind::accessibility;  // grantPermission, revokePermission
    std::vector<Screen> screens;  // changeScreens: the screens from then on, the main one first

    // A short readable line: "key down 48 flags 0x80000", "quit app cn.mirelon.Zorvo".
    std::string description() const;
};

// A machine described in JSON: system, screens, applications with their windows, stored defaults
// and a timeline of input and events. Loading validates everything before anything is applied, and a
// bad file is reported as one line of text, never thrown.
class Scenario {
public:
    enum class TimeMode { virtualTime, realTime };

    static Result<Scenario> parse(const std::string& json);
    // `hostPath` is a real path (a scenario file is read before the machine has a root).
    static Result<Scenario> load(const std::string& hostPath);
    // The machine the tool boots on when no scenario file is named: the main application with a few
    // applications and windows beside it; its timeline ends with the main application quitting.
    static const std::string& defaultJSON();
    static Scenario builtIn();

    const std::string& name() const { return name_; }
    TimeMode timeMode() const { return timeMode_; }
    const std::vector<ScenarioApplication>& applications() const { return applications_; }
    const std::vector<ScenarioEvent>& timeline() const { return timeline_; }

    // Puts the scenario's world into the machine, whose root must already be set: files are written
    // below it. Processes start in the listed order. Stored defaults are seeds: a domain file that
    // already exists is left as it is.
    void apply(Machine& machine) const;
    // Queues the timeline on the main run loop, relative to now. `observer` (may be empty) hears of
    // each event just before it happens; `done` (may be empty) runs once the last one has happened
    // (events beyond RunLoop::kVirtualHorizon never come, and are not waited for).
    void scheduleTimeline(std::function<void(const ScenarioEvent&)> observer, std::function<void()> done = {}) const;

private:
    friend class ScenarioReader;
    Scenario() = default;
    using Applications = std::shared_ptr<const std::vector<ScenarioApplication>>;
    static void perform(const ScenarioEvent& event, const Applications& applications);
    static void performWindowEvent(const ScenarioEvent& event);

    std::string name_;
    TimeMode timeMode_ = TimeMode::virtualTime;
    std::optional<OSVersion> osVersion_;
    std::optional<bool> darkMode_;
    std::optional<std::string> consoleUser_;
    std::vector<Screen> screens_;
    std::vector<std::pair<Permissions::Kind, bool>> permissions_;  // what the user has granted the tool at start
    std::vector<ScenarioApplication> applications_;
    std::optional<std::string> frontmost_;
    bool systemProcesses_ = false;
    Dictionary preferences_;  // domain -> contents of its user-defaults file
    Dictionary appGroups_;    // group -> contents of the group's suite
    std::vector<TakenHotKey> takenHotKeys_;
    std::vector<PanelAnswer> panelAnswers_;
    std::vector<ScenarioEvent> timeline_;
    std::optional<double> minimizeDelay_, fullScreenDelay_, messagingTimeout_;
    std::vector<ScenarioFault> faults_;
};

}  // namespace mac::sim
