/*
 * Simulates one Mac as a single shared, mutex-guarded state: the path mapping between a host
 * folder and the Mac's "/", system settings, users, environment overrides, queued alert answers,
 * screens, registered bundles, running processes, observers and input. Process records are
 * immutable shared objects. Every change builds a fresh copy and swaps it into its slot, so a
 * ProcessRef handed out earlier keeps the values it had. Mutators change state under the lock,
 * then copy the observer list and call observers after releasing it, so observers can call back
 * into the machine. Pointer and keyboard input goes through inject, which fills in deltas, the
 * window under the pointer and the target process before passing the event to the router, or
 * applies the click's bring-forward effect directly when no router is set.
 */
#include "Sim/Machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Sim/KeyboardFlags.h"

namespace fs = std::filesystem;

namespace mac::sim {

namespace {
// The Mac's own areas: below the root even before anything exists there.
const char* const kMacAreas[] = {"/Applications", "/Library", "/System", "/Users", "/Volumes", "/private"};

}  // namespace

// lexically_normal keeps a trailing separator, so it is dropped here, except for "/" itself. For
// example, "/Users//me/./" becomes "/Users/me/" and then "/Users/me".
std::string Machine::normalPath(const std::string& path) {
    std::string normal = fs::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

bool Machine::isPathUnder(const std::string& path, const std::string& folder) {
    // The folder must be followed by '/' in the path, so "/Usersx" is not under "/Users", while
    // "/Users" and "/Users/me" are.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

Machine& Machine::shared() {
    // Allocated once on the first call, which the language makes thread-safe, and never freed, so
    // it stays usable during static destruction.
    static Machine* machine = new Machine();
    return *machine;
}

Machine::Machine() {
    // No reset handlers are registered yet at this point, so this reset only sets the defaults.
    // Window server changes are then forwarded to system observers as windowsChanged.
    reset();
    windowServer_.setChangeHandler([this] { announce(SystemEvent::windowsChanged); });
}

void Machine::addResetHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    resetHandlers_.push_back(std::move(handler));
}

void Machine::reset() {
    // Handlers are copied under the lock and run without it, so a handler may call back into the
    // machine. They run before any state is cleared.
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = resetHandlers_;
    }
    for (const auto& handler : handlers) handler();
    std::lock_guard lock(mutex_);
    root_.clear();
    os_ = OSVersion{15, 1, 0};
    consoleUser_ = std::nullopt;
    users_.clear();
    environment_.clear();
    dark_ = false;
    keyboardLayout_ = "US";
    modalAnswers_.clear();
    shownAlerts_.clear();
    screens_ = {Screen{1, CGRect::make(0, 0, 1728, 1117), CGRect::make(0, 0, 1728, 1080), true, 2.0}};
    bundles_.clear();
    bundleSet_.clear();
    processes_.clear();
    processIndex_.clear();
    currentPid_.reset();
    windowServer_.reset();
    frontmost_.reset();
    // Only observers whose tokens were registered with keepOnReset survive. The router, the reset
    // handlers, the kept-token set and the pid and observer counters are not touched here, so pids
    // keep counting up across resets.
    std::erase_if(processObservers_, [&](const auto& entry) { return !keptObservers_.count(entry.first); });
    std::erase_if(systemObservers_, [&](const auto& entry) { return !keptObservers_.count(entry.first); });
    modifierFlags_ = 0;
    network_.reset();
}

void Machine::setRoot(const std::string& hostFolder) {
    std::lock_guard lock(mutex_);
    // Stored in normal form so that the prefix tests in hostPath and macPath compare like with
    // like.
    root_ = hostFolder.empty() ? std::string() : normalPath(hostFolder);
}

std::string Machine::root() const {
    std::lock_guard lock(mutex_);
    return root_;
}

bool Machine::isInMacArea(const std::string& macPath) {
    std::string normal = normalPath(macPath);
    return std::any_of(std::begin(kMacAreas), std::end(kMacAreas), [&](const char* area) { return isPathUnder(normal, area); });
}

std::string Machine::hostPath(const std::string& macPath) const {
    std::lock_guard lock(mutex_);
    // Mapping happens only when a root is set and the path is absolute. Relative paths come back
    // unchanged.
    if (root_.empty() || macPath.empty() || macPath[0] != '/') return macPath;
    std::string normal = normalPath(macPath);
    // With root "/tmp/r", "/tmp/r/x" is already inside the root and is returned normalized rather
    // than nested a second time.
    if (isPathUnder(normal, root_)) return normal;  // already a host path below the root
    std::string inside = root_ + normal;
    // "/Users/me" becomes "/tmp/r/Users/me" even when nothing exists there yet.
    if (isInMacArea(normal)) return inside;
    std::error_code ec;
    // Other absolute paths map into the root only when something, even a dangling symlink, exists
    // there. Otherwise "/etc/hosts" stays "/etc/hosts". "/" itself is never mapped. The error_code
    // form keeps a failed lookup from throwing.
    if (normal != "/" && fs::exists(fs::symlink_status(inside, ec))) return inside;
    return macPath;
}

// Inverse of hostPath for paths inside the root. With root "/tmp/r", "/tmp/r" gives "/" and
// "/tmp/r/Users/me" gives "/Users/me". Paths outside the root come back exactly as given, not
// normalized.
std::string Machine::macPath(const std::string& hostPath) const {
    std::lock_guard lock(mutex_);
    if (root_.empty()) return hostPath;
    std::string normal = normalPath(hostPath);
    if (normal == root_) return "/";
    if (isPathUnder(normal, root_)) return normal.substr(root_.size());
    return hostPath;
}

OSVersion Machine::osVersion() const {
    std::lock_guard lock(mutex_);
    return os_;
}

void Machine::setOSVersion(OSVersion version) {
    std::lock_guard lock(mutex_);
    os_ = version;
}

std::optional<std::string> Machine::consoleUser() const {
    std::lock_guard lock(mutex_);
    return consoleUser_;
}

void Machine::setConsoleUser(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    consoleUser_ = std::move(name);
}

std::optional<User> Machine::user(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Linear search. addUser keeps names unique, so this is the only match.
    for (const auto& u : users_)
        if (u.name == name) return u;
    return std::nullopt;
}

std::vector<User> Machine::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

void Machine::addUser(User user) {
    std::lock_guard lock(mutex_);
    // A user with an existing name replaces that entry in place and keeps its position in the
    // list.
    for (auto& u : users_) {
        if (u.name == user.name) {
            u = std::move(user);
            return;
        }
    }
    users_.push_back(std::move(user));
}

std::string Machine::homeDirectory() const {
    std::lock_guard lock(mutex_);
    // With no root, this is the real $HOME, or "/" when it is unset. With a root, it is a Mac path
    // built from the console user, or "user" when none is set. The stored User home is not
    // consulted.
    if (root_.empty()) {
        const char* home = std::getenv("HOME");
        return home ? home : "/";
    }
    return "/Users/" + consoleUser_.value_or("user");
}

std::optional<std::string> Machine::environmentValue(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = environment_.find(name);
    // An override entry wins even when it holds no value. That is how a variable is hidden:
    // nullopt is returned without looking at the real environment.
    if (it != environment_.end()) return it->second;
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::map<std::string, std::string> Machine::environment() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::string> result;
    // Starts from the real process environment, then applies overrides on top. A value replaces or
    // adds the variable, and an empty override removes it.
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) result[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment_) {
        if (value)
            result[name] = *value;
        else
            result.erase(name);
    }
    return result;
}

void Machine::setEnvironmentValue(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    // Passing nullopt records an explicit unset rather than deleting the override.
    environment_[name] = std::move(value);
}

bool Machine::darkMode() const {
    std::lock_guard lock(mutex_);
    return dark_;
}

void Machine::setDarkMode(bool dark) {
    {
        std::lock_guard lock(mutex_);
        dark_ = dark;
    }
    // Announced after the lock is released, so observers can read darkMode(). The event fires even
    // when the value did not change.
    announce(SystemEvent::darkModeChanged);
}

std::optional<std::string> Machine::keyboardLayout() const {
    std::lock_guard lock(mutex_);
    return keyboardLayout_;
}

void Machine::setKeyboardLayout(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    keyboardLayout_ = std::move(name);
}

void Machine::pushModalAnswer(int buttonIndex, bool ticksSuppression) {
    std::lock_guard lock(mutex_);
    modalAnswers_.push_back({buttonIndex, ticksSuppression});
}

std::optional<int> Machine::takeModalAnswer() {
    // Consumes the same queue as takeModalChoice, but drops the suppression tick.
    auto choice = takeModalChoice();
    if (!choice) return std::nullopt;
    return choice->buttonIndex;
}

std::optional<ModalAnswer> Machine::takeModalChoice() {
    std::lock_guard lock(mutex_);
    // First in, first out. With nothing queued, the caller gets nullopt rather than a default
    // button.
    if (modalAnswers_.empty()) return std::nullopt;
    ModalAnswer answer = modalAnswers_.front();
    modalAnswers_.erase(modalAnswers_.begin());
    return answer;
}

void Machine::recordAlert(ShownAlert alert) {
    std::lock_guard lock(mutex_);
    shownAlerts_.push_back(std::move(alert));
}

std::vector<ShownAlert> Machine::shownAlerts() const {
    std::lock_guard lock(mutex_);
    return shownAlerts_;
}

std::vector<Screen> Machine::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

void Machine::setScreens(std::vector<Screen> screens) {
    {
        std::lock_guard lock(mutex_);
        screens_ = std::move(screens);
    }
    // Announced after unlocking, on every call, whether or not the screens differ.
    announce(SystemEvent::screensChanged);
}

void Machine::registerBundle(const std::string& bundleMacPath) {
    std::lock_guard lock(mutex_);
    std::string normal = normalPath(bundleMacPath);
    // The set removes duplicates by normal form, so "/Applications/A.app/" and
    // "/Applications/A.app" register once. The vector keeps first-registration order.
    if (!bundleSet_.insert(normal).second) return;
    bundles_.push_back(normal);
}

std::vector<std::string> Machine::registeredBundles() const {
    std::lock_guard lock(mutex_);
    return bundles_;
}

std::vector<ProcessRef> Machine::processes() const {
    std::lock_guard lock(mutex_);
    return processes_;
}

// The caller must hold mutex_. The returned pointer is a slot in processes_ and becomes invalid
// after any push_back or erase.
ProcessRef* Machine::processLocked(std::int32_t pid) {
    auto it = processIndex_.find(pid);
    return it == processIndex_.end() ? nullptr : &processes_[it->second];
}

void Machine::indexProcessesLocked() {
    // Rebuilt from scratch after an erase, because every later position shifts down by one.
    // emplace keeps the first position when a pid appears twice.
    processIndex_.clear();
    for (std::size_t i = 0; i < processes_.size(); ++i) processIndex_.emplace(processes_[i]->pid, i);
}

ProcessRef Machine::process(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = processIndex_.find(pid);
    if (it == processIndex_.end()) return nullptr;
    return processes_[it->second];
}

std::int32_t Machine::addProcess(Process process) {
    ProcessRef added;
    {
        std::lock_guard lock(mutex_);
        // A pid of 0 takes the next value of a counter that reset does not rewind. A nonzero pid
        // is used as given, even if one is already running.
        if (process.pid == 0) process.pid = nextPid_++;
        if (process.isCurrent) {
            if (ProcessRef* current = currentPid_ ? processLocked(*currentPid_) : nullptr) {
                // The former current process is replaced by a copy marked not current. References
                // already handed out still show it as current.
                auto former = std::make_shared<Process>(**current);
                former->isCurrent = false;
                *current = std::move(former);
            }
            currentPid_ = process.pid;
        }
        added = std::make_shared<const Process>(std::move(process));
        processes_.push_back(added);
        // For a duplicate pid, emplace leaves the index on the earlier process, so process(pid)
        // keeps returning that one.
        processIndex_.emplace(added->pid, processes_.size() - 1);
    }
    // Announced after unlocking, with the same immutable record that was stored.
    notifyProcess("launched", added);
    return added->pid;
}

bool Machine::terminateProcess(std::int32_t pid) {
    auto p = process(pid);
    // A missing process and a refusing one both give false. asksAndStays reports the request as
    // taken but leaves the process running.
    if (!p || p->terminateOutcome == Process::TerminateOutcome::refuses) return false;
    if (p->terminateOutcome == Process::TerminateOutcome::asksAndStays) return true;
    return endProcess(pid);
}

bool Machine::endProcess(std::int32_t pid) {
    ProcessRef gone;
    {
        std::lock_guard lock(mutex_);
        ProcessRef* found = processLocked(pid);
        if (!found) return false;
        // Observers receive a copy flagged as terminated. The stored record is removed rather than
        // changed.
        auto ended = std::make_shared<Process>(**found);
        ended->terminated = true;
        gone = std::move(ended);
        processes_.erase(processes_.begin() + static_cast<std::ptrdiff_t>(processIndex_.at(pid)));
        indexProcessesLocked();
        // Frontmost and current are cleared so they never name a process that has gone.
        if (frontmost_ == pid) frontmost_.reset();
        if (currentPid_ == pid) currentPid_.reset();
    }
    // Outside the lock: the window server announces the change, and observers ask the machine.
    windowServer_.removeWindowsOf(pid);
    notifyProcess("terminated", gone);
    return true;
}

// Applies `change` to the running process; announces `announcement` with the result when the
// change reports that something changed.
void Machine::changeProcess(std::int32_t pid, const std::function<bool(Process&)>& change, const char* announcement) {
    ProcessRef changed;
    {
        std::lock_guard lock(mutex_);
        ProcessRef* found = processLocked(pid);
        if (!found) return;
        // A new record: the one handed out before stays as it was.
        auto next = std::make_shared<Process>(**found);
        // The callback edits the copy and returns whether observers should hear about it. With a
        // null announcement nothing is sent, as setTerminateOutcome relies on.
        bool announce = change(*next);
        *found = std::move(next);
        if (announce) changed = *found;
    }
    if (changed && announcement) notifyProcess(announcement, changed);
}

void Machine::setProcessFinishedLaunching(std::int32_t pid) {
    // exchange returns the old flag, so only the first false-to-true change announces. Later calls
    // still copy the record but stay silent.
    changeProcess(pid, [](Process& p) { return !std::exchange(p.finishedLaunching, true); }, "finishedLaunching");
}

void Machine::setProcessHidden(std::int32_t pid, bool hidden) {
    // Announces only when the flag actually flips, naming the new state. Hiding an already hidden
    // process stays silent.
    changeProcess(pid, [hidden](Process& p) { return std::exchange(p.hidden, hidden) != hidden; }, hidden ? "hidden" : "unhidden");
}

void Machine::setTerminateOutcome(std::int32_t pid, Process::TerminateOutcome outcome) {
    changeProcess(pid, [outcome](Process& p) { p.terminateOutcome = outcome; return false; }, nullptr);
}

std::optional<std::int32_t> Machine::frontmostProcess() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

void Machine::setFrontmostProcess(std::optional<std::int32_t> pid) {
    ProcessRef activated;
    bool shown = false;
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again announces nothing. Other processes' windows keep their
        // order.
        if (frontmost_ == pid) return;
        ProcessRef* found = pid ? processLocked(*pid) : nullptr;
        // A non-application leaves the frontmost process unchanged. An unknown pid or nullopt is
        // still stored, but nothing is announced and no window moves.
        if (found && !(*found)->isApplication) return;
        frontmost_ = pid;
        if (found) {
            // A hidden application is replaced by an unhidden copy, and "unhidden" is announced
            // before "activated".
            shown = (*found)->hidden;
            if (shown) {
                auto unhidden = std::make_shared<Process>(**found);
                unhidden->hidden = false;
                *found = std::move(unhidden);
            }
            activated = *found;
        }
    }
    if (!activated) return;
    // Windows are reordered before the announcements, so observers already see the new order.
    windowServer_.orderFrontOwner(activated->pid);
    // An activation unhides the application first, as macOS does.
    if (shown) notifyProcess("unhidden", activated);
    notifyProcess("activated", activated);
}

std::optional<std::int32_t> Machine::currentProcess() const {
    std::lock_guard lock(mutex_);
    return currentPid_;
}

std::uint32_t Machine::addWindow(Window window) { return windowServer_.addWindow(std::move(window)); }

std::vector<WindowRef> Machine::windows() const { return windowServer_.windows(); }

std::vector<WindowRef> Machine::windows(std::int32_t ownerPid) const { return windowServer_.windows(ownerPid); }

WindowRef Machine::window(std::uint32_t number) const { return windowServer_.window(number); }

bool Machine::removeWindow(std::uint32_t number) { return windowServer_.removeWindow(number); }

int Machine::addProcessObserver(ProcessObserver observer, bool keepOnReset) {
    std::lock_guard lock(mutex_);
    // Both kinds of observer draw tokens from one counter, so removeObserver can erase a token
    // from both maps without knowing its kind.
    int token = nextObserver_++;
    processObservers_[token] = std::move(observer);
    if (keepOnReset) keptObservers_.insert(token);
    return token;
}

int Machine::addSystemObserver(SystemObserver observer, bool keepOnReset) {
    std::lock_guard lock(mutex_);
    int token = nextObserver_++;
    systemObservers_[token] = std::move(observer);
    if (keepOnReset) keptObservers_.insert(token);
    return token;
}

void Machine::removeObserver(int token) {
    std::lock_guard lock(mutex_);
    processObservers_.erase(token);
    systemObservers_.erase(token);
    keptObservers_.erase(token);
}

void Machine::notifyProcess(const std::string& change, const ProcessRef& process) {
    // Observers are copied under the lock and called outside it, in token order. One removed
    // during the calls still receives this change.
    std::vector<ProcessObserver> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : processObservers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(change, process);
}

void Machine::announce(SystemEvent event) {
    // Same copy-then-call pattern as notifyProcess, so a system observer may add or remove
    // observers.
    std::vector<SystemObserver> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : systemObservers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(event);
}

void Machine::setInputRouter(InputRouter router) {
    std::lock_guard lock(mutex_);
    router_ = std::move(router);
}

void Machine::inject(const InputEvent& input) {
    InputEvent event = input;
    event.modifierFlags = EventFlags(event.modifierFlags);
    InputEffect bringForward;
    if (event.isMouse()) {
        // A move or drag carries how far the pointer went since the last pointer event (y down).
        if (event.type == InputEvent::Type::mouseMoved || event.type == InputEvent::Type::leftMouseDragged) {
            CGPoint last = windowServer_.pointerLocation();
            event.deltaX = event.location.x - last.x;
            event.deltaY = event.location.y - last.y;
        }
        // A window dragged by its background follows the pointer before the drag is routed (so
        // the drag lands on it), until the button comes up; a fresh press starts from nothing.
        if (event.type == InputEvent::Type::leftMouseDragged) windowServer_.dragWindowTo(event.location);
        // Either a press or a release ends any window drag in progress.
        if (event.type == InputEvent::Type::leftMouseUp || event.type == InputEvent::Type::leftMouseDown) windowServer_.endWindowDrag();
        // The window server routes pointer input by what lies under the pointer.
        windowServer_.setPointerLocation(event.location);
        event.windowNumber = windowServer_.windowAt(event.location);
        auto under = event.windowNumber ? windowServer_.window(*event.windowNumber) : nullptr;
        // An explicitly given target wins. Otherwise the owner of the window under the pointer is
        // used, and a click over no window stays untargeted.
        if (!event.targetPid && under) event.targetPid = under->ownerPid;
        bool down = event.type == InputEvent::Type::leftMouseDown || event.type == InputEvent::Type::rightMouseDown;
        // Only a left or right press over a window carries the bring-forward effect, deferred as a
        // callable for the router to apply.
        if (down && under) bringForward = [this](InputEvent& e) { bringClickedWindowForward(e); };
    }
    InputRouter router;
    {
        std::lock_guard lock(mutex_);
        // Keyboard events without a target go to the frontmost process, read under the same lock.
        if (!event.targetPid && !event.isMouse()) event.targetPid = frontmost_;
        // The held modifiers follow flagsChanged and keyDown only, taken from the caller's
        // original flags. keyUp leaves them as they were.
        if (event.type == InputEvent::Type::flagsChanged || event.type == InputEvent::Type::keyDown) modifierFlags_ = WithDeviceFlags(input.modifierFlags);
        router = router_;
    }
    // A router decides when, or whether, the effect is applied. Without one, it happens at once on
    // this thread.
    if (router) return router(event, bringForward);
    if (bringForward) bringForward(event);
}

void Machine::bringClickedWindowForward(InputEvent& event) {
    // The window is looked up again when the effect runs, so a window closed in between brings
    // nothing forward.
    auto window = event.windowNumber ? windowServer_.window(*event.windowNumber) : nullptr;
    if (!window) return;
    // The application comes forward first, then the window inside it, as Accessibility reports.
    event.activatedOwner = frontmostProcess() != window->ownerPid;
    if (event.activatedOwner) setFrontmostProcess(window->ownerPid);
    windowServer_.orderFront(window->number);
}

void Machine::keyDown(std::uint16_t keyCode, std::uint64_t modifierFlags, bool isARepeat) {
    InputEvent e;
    e.type = InputEvent::Type::keyDown;
    e.keyCode = keyCode;
    e.modifierFlags = modifierFlags;
    e.isARepeat = isARepeat;
    inject(e);
}

void Machine::keyUp(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    InputEvent e;
    e.type = InputEvent::Type::keyUp;
    e.keyCode = keyCode;
    e.modifierFlags = modifierFlags;
    inject(e);
}

namespace {
// The modifier key whose change the keyboard reports (a flags-changed event carries that key's code).
std::uint16_t modifierKeyCode(std::uint64_t changedBits) {
    struct Key {
        std::uint64_t bit;
        std::uint16_t code;
    };
    static constexpr Key kKeys[] = {{0x100000, 55}, {0x20000, 56}, {0x80000, 58}, {0x40000, 59}, {0x10000, 57}, {0x800000, 63}};
    for (const auto& key : kKeys)
        if (changedBits & key.bit) return key.code;
    return 0;
}
}  // namespace

void Machine::flagsChanged(std::uint64_t modifierFlags) {
    InputEvent e;
    e.type = InputEvent::Type::flagsChanged;
    e.modifierFlags = modifierFlags;
    // The XOR keeps only the bits that differ from the flags currently held, so pressing or
    // releasing one listed modifier reports that key's code.
    e.keyCode = modifierKeyCode((currentModifierFlags() ^ modifierFlags) & 0xFF0000);
    inject(e);
}

namespace {
InputEvent pointerEvent(InputEvent::Type type, CGPoint location, int clickCount) {
    InputEvent e;
    e.type = type;
    e.location = location;
    e.clickCount = clickCount;
    return e;
}
}  // namespace

void Machine::mouseMoved(CGPoint location) { inject(pointerEvent(InputEvent::Type::mouseMoved, location, 0)); }

void Machine::mouseDown(CGPoint location, int clickCount) { inject(pointerEvent(InputEvent::Type::leftMouseDown, location, clickCount)); }

// Drags always carry a click count of 1, since they only follow a single press.
void Machine::mouseDragged(CGPoint location) { inject(pointerEvent(InputEvent::Type::leftMouseDragged, location, 1)); }

void Machine::mouseUp(CGPoint location, int clickCount) { inject(pointerEvent(InputEvent::Type::leftMouseUp, location, clickCount)); }

void Machine::click(CGPoint location) {
    // Both halves use the default click count of 1. The press brings the window forward, and the
    // release ends any window drag.
    mouseDown(location);
    mouseUp(location);
}

void Machine::scrollWheel(CGPoint location, double deltaX, double deltaY, bool preciseDeltas) {
    InputEvent e = pointerEvent(InputEvent::Type::scrollWheel, location, 0);
    e.deltaX = deltaX;
    e.deltaY = deltaY;
    // These deltas are kept as given, because inject computes deltas only for moves and drags.
    e.preciseDeltas = preciseDeltas;
    inject(e);
}

std::uint64_t Machine::currentModifierFlags() const {
    std::lock_guard lock(mutex_);
    return modifierFlags_;
}

void Machine::systemDidWake() { announce(SystemEvent::didWake); }

void Machine::activeSpaceDidChange() { announce(SystemEvent::activeSpaceDidChange); }

}  // namespace mac::sim
