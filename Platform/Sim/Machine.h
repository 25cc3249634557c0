#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Sim/Geometry.h"
#include "Sim/InputEvent.h"
#include "Sim/Network.h"
#include "Sim/Process.h"
#include "Sim/Screen.h"
#include "Sim/Compositor.h"
#include "Sim/WindowServer.h"

namespace mac::sim {

struct OSVersion {
    int major = 15, minor = 1, patch = 0;
    bool atLeast(int maj, int min = 0, int pat = 0) const {
        if (major != maj) return major > maj;
        if (minor != min) return minor > min;
        return patch >= pat;
    }
};

struct User {
    std::string name;
    std::uint32_t uid = 501;
    std::optional<std::string> home;  // absent: the user database has no home folder for the user
};

// An alert as the user saw it, recorded when it ran modally.
struct ShownAlert {
    std::int64_t style = 0;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    std::int64_t response = 0;  // the button chosen, as the modal run returned it
    std::optional<std::string> suppressionTitle;  // the suppression check box, when shown
    bool suppressed = false;                      // whether the user left it ticked
    bool hasAccessoryView = false;
    bool sheet = false;  // run as a sheet on a window rather than application-modal
};

// What the simulated user does in an alert: the button they choose (0 the first) and whether
// they tick its suppression check box on the way.
struct ModalAnswer {
    int buttonIndex = 0;
    bool ticksSuppression = false;
};

// The world the tool runs in: system, screens, bundles, processes and input. One per process; tests
// reset it between cases. Reads and writes are safe from any thread.
class Machine {
public:
    static Machine& shared();

    // Back to a machine with no root, no bundles, no processes, one screen and macOS 15.1.
    void reset();
    // The platform's wiring (the run loop's sources, the event router, the bus connection) and the
    // registry of shared instances (ObjC/SharedInstance.h, which every shared() object goes through)
    // register here once, so that a reset gives every test a fresh world. Handlers run before the
    // machine itself is cleared.
    void addResetHandler(std::function<void()> handler);

    // The folder standing for the Mac's "/". Empty: paths map to themselves.
    void setRoot(const std::string& hostFolder);
    std::string root() const;
    // A Mac path to the host path that stands for it (see the file-system rules of the platform).
    std::string hostPath(const std::string& macPath) const;
    // A host path below the root back to its Mac path; other paths stay as they are.
    std::string macPath(const std::string& hostPath) const;
    // Lexically normal, without a trailing slash: the form paths are compared in.
    static std::string normalPath(const std::string& path);
    // Whether a normal path is the folder or lies inside it.
    static bool isPathUnder(const std::string& path, const std::string& folder);
    // Whether a Mac path lies in one of the Mac's own areas ("/Applications", "/Library", "/System",
    // "/Users", "/Volumes", "/private"), which always map into the root.
    static bool isInMacArea(const std::string& macPath);

    OSVersion osVersion() const;
    void setOSVersion(OSVersion version);

    // The console user: absent when nobody is logged in at the console.
    std::optional<std::string> consoleUser() const;
    void setConsoleUser(std::optional<std::string> name);
    std::optional<User> user(const std::string& name) const;
    std::vector<User> users() const;
    void addUser(User user);
    // "/Users/<console user>" inside the root; $HOME when no root is set.
    std::string homeDirectory() const;

    // Environment variables of this process as the tool sees them (overrides over the real ones).
    std::optional<std::string> environmentValue(const std::string& name) const;
    std::map<std::string, std::string> environment() const;
    void setEnvironmentValue(const std::string& name, std::optional<std::string> value);

    bool darkMode() const;
    // Announced as SystemEvent::darkModeChanged; Foundation writes it into the global defaults domain.
    void setDarkMode(bool dark);

    // The current ASCII-capable keyboard layout: "US" (the default) has the US key table, any other
    // name is a layout without key-layout data, and absent means the system has none.
    std::optional<std::string> keyboardLayout() const;
    void setKeyboardLayout(std::optional<std::string> name);

    // Modal answers: each alert run takes the index of the button the user chooses (0 the first)
    // from this queue, first in first out, and is recorded with its texts.
    void pushModalAnswer(int buttonIndex, bool ticksSuppression = false);
    std::optional<int> takeModalAnswer();
    std::optional<ModalAnswer> takeModalChoice();
    void recordAlert(ShownAlert alert);
    std::vector<ShownAlert> shownAlerts() const;

    std::vector<Screen> screens() const;  // the first is the main screen
    void setScreens(std::vector<Screen> screens);

    // Bundles: real folders under the root with a Contents/Info.plist (Foundation writes and reads
    // those, see Foundation/MachineBundles.h); registered with the machine's Launch Services list,
    // which keeps registration order.
    void registerBundle(const std::string& macPath);
    std::vector<std::string> registeredBundles() const;

    // Processes, found by pid without walking the others.
    std::vector<ProcessRef> processes() const;  // launch order; terminated ones are gone
    ProcessRef process(std::int32_t pid) const;  // empty when none runs
    std::int32_t addProcess(Process process);  // assigns a pid when the given one is 0
    // A quit request, answered as the process's terminate outcome says: true when the request was
    // taken (it quits, or asks the user and stays running), false when it refuses or is gone.
    bool terminateProcess(std::int32_t pid);
    // The process ends whatever it would answer (a forced quit, or the application quitting by
    // itself); false when there is no such process.
    bool endProcess(std::int32_t pid);
    // Each change is announced to the process observers ("finishedLaunching", "hidden", "unhidden").
    void setProcessFinishedLaunching(std::int32_t pid);
    void setProcessHidden(std::int32_t pid, bool hidden);
    void setTerminateOutcome(std::int32_t pid, Process::TerminateOutcome outcome);
    std::optional<std::int32_t> frontmostProcess() const;
    // Activating an application shows it and brings its windows in front of the others' (each in
    // its level, keeping their order). Only an application can come to the front: a process that is
    // none leaves it as it is.
    void setFrontmostProcess(std::optional<std::int32_t> pid);
    std::optional<std::int32_t> currentProcess() const;

    // The window server: every window of every process, front to back, and the pointer.
    WindowServer& windowServer() { return windowServer_; }
    const WindowServer& windowServer() const { return windowServer_; }
    // What the screens show, composed from the window server's pictures.
    Compositor& compositor() { return compositor_; }
    // Windows (the window server's), front to back. A process's windows go with it.
    std::uint32_t addWindow(Window window);  // assigns a number when the given one is 0
    std::vector<WindowRef> windows() const;
    std::vector<WindowRef> windows(std::int32_t ownerPid) const;
    WindowRef window(std::uint32_t number) const;
    bool removeWindow(std::uint32_t number);

    // Observers of process changes (launched, terminated, activated, finishedLaunching, hidden,
    // unhidden), called on the thread that made
    // the change; AppKit turns them into workspace notifications on the main queue. An observer that
    // is wiring rather than state (the workspace's own) survives a reset when `keepOnReset` is set.
    using ProcessObserver = std::function<void(const std::string& change, const ProcessRef& process)>;
    int addProcessObserver(ProcessObserver observer, bool keepOnReset = false);
    // Observers of system events, called on the thread that caused them. The machine only announces:
    // the frameworks that own the effects (the defaults file, the workspace notifications) listen.
    // windowsChanged follows every change of the window server's windows, their order or the active
    // Space, on the changing thread.
    enum class SystemEvent { darkModeChanged, didWake, activeSpaceDidChange, screensChanged, windowsChanged };
    using SystemObserver = std::function<void(SystemEvent event)>;
    int addSystemObserver(SystemObserver observer, bool keepOnReset = false);
    // Either kind of observer.
    void removeObserver(int token);

    void systemDidWake();
    void activeSpaceDidChange();

    // Input. The router gets each event on the injecting thread; AppKit's queues it to the main run
    // loop. The router is wiring, not state: a reset keeps it.
    // A mouse-down on a window comes with what it does to the window server, `bringForward`: the
    // window's application comes to the front, then the window (it sets the event's activatedOwner).
    // The router applies it when the receiving process would see it happen: before the clicked
    // application's own windows get the click, after the other applications' monitors saw it. An
    // event a tap swallows brings nothing forward. Without a router it is applied at once.
    using InputRouter = std::function<void(const InputEvent& event, const InputEffect& bringForward)>;
    void setInputRouter(InputRouter router);
    // Flags as given in AppKit's bits; the keyboard adds its device bits (Sim/KeyboardFlags.h).
    void inject(const InputEvent& event);
    void keyDown(std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat = false);
    void keyUp(std::uint16_t keyCode, std::uint64_t modifierFlags);
    void flagsChanged(std::uint64_t modifierFlags);
    // Pointer input at a point of window-server coordinates, routed to the window under it; a
    // mouse-down activates that window's application and brings the window to the front.
    void mouseMoved(CGPoint location);
    void mouseDown(CGPoint location, int clickCount = 1);
    void mouseDragged(CGPoint location);
    void mouseUp(CGPoint location, int clickCount = 1);
    void click(CGPoint location);
    // What a mouse-down does to the window server: the application of the window under it comes to
    // the front (activatedOwner tells whether it had to), then the window. Nothing once the window
    // has gone.
    void bringClickedWindowForward(InputEvent& event);
    void scrollWheel(CGPoint location, double deltaX, double deltaY, bool preciseDeltas);
    // The modifier keys held, with the keyboard's device bits.
    std::uint64_t currentModifierFlags() const;

    // Routes, trusted certificates and the request log (locked on its own).
    Network& network() { return network_; }

private:
    // The slot of the running process with the pid; null when none runs.
    ProcessRef* processLocked(std::int32_t pid);
    void indexProcessesLocked();
    Machine();
    void notifyProcess(const std::string& change, const ProcessRef& process);
    void changeProcess(std::int32_t pid, const std::function<bool(Process&)>& change, const char* announcement);
    void announce(SystemEvent event);

    mutable std::recursive_mutex mutex_;
    std::string root_;
    OSVersion os_;
    std::optional<std::string> consoleUser_;
    std::vector<User> users_;
    std::map<std::string, std::optional<std::string>> environment_;
    bool dark_ = false;
    std::optional<std::string> keyboardLayout_;
    std::vector<ModalAnswer> modalAnswers_;
    std::vector<ShownAlert> shownAlerts_;
    std::vector<Screen> screens_;
    std::vector<std::string> bundles_;
    std::unordered_set<std::string> bundleSet_;  // the same, to find one without walking them
    std::vector<ProcessRef> processes_;
    // Position of each pid in processes_ (the first process of a pid given twice), so that a look-up
    // by pid does not walk every process.
    std::unordered_map<std::int32_t, std::size_t> processIndex_;
    std::optional<std::int32_t> currentPid_;  // the process marked as this very one
    std::int32_t nextPid_ = 400;
    WindowServer windowServer_;
    Compositor compositor_;
    std::optional<std::int32_t> frontmost_;
    std::map<int, ProcessObserver> processObservers_;
    std::map<int, SystemObserver> systemObservers_;
    std::set<int> keptObservers_;
    int nextObserver_ = 1;
    InputRouter router_;
    std::uint64_t modifierFlags_ = 0;
    std::vector<std::function<void()>> resetHandlers_;
    Network network_;
};

}  // namespace mac::sim
