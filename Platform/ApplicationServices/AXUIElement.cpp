/*
 * Serves the Accessibility element calls against the simulated machine. An element holds only a
 * kind, a pid, a window number and a menu path, so every public call first passes it through gate.
 * gate counts the call, checks trust, looks up the process, waits out a hang, charges a response
 * cost, re-resolves the element, and applies any injected fault. Only then do read, write or
 * perform answer from live machine state. Writes and actions are recorded on the server.
 * Minimising and full screen change the window server later, from the main run loop.
 */
#include "ApplicationServices/AXUIElement.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "ApplicationServices/AXCallGate.h"
#include "ApplicationServices/AXProcessTrust.h"
#include "ApplicationServices/AXWindowList.h"
#include "CoreGraphics/CGGeometry.h"
#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Sim/AccessibilityServer.h"
#include "Sim/Machine.h"
#include "Sim/ResponseCost.h"

namespace mac {

MAC_OBJECT_IMPL(AXUIElement, NSObject)

namespace {

using Kind = AXUIElement::Kind;
using sim::AXFault;

sim::Machine& machine() { return sim::Machine::shared(); }
sim::AccessibilityServer& server() { return sim::AccessibilityServer::shared(); }

// What an element stands for right now, looked up afresh for every call.
struct Resolved {
    // Set by gate before resolve runs; resolve reads it for menu elements.
    sim::ProcessRef process;
    sim::WindowRef window;  // windows and buttons
    const sim::MenuItem* item = nullptr;  // menu-bar items, menus (the item they open from) and menu items
};

// Each index picks from the current list and then descends into that entry's submenu. For example,
// path {1, 0} yields the first item of the second menu-bar item's submenu. An empty path or any
// out-of-range index yields nullptr.
const sim::MenuItem* itemAt(const std::vector<sim::MenuItem>& bar, const std::vector<std::size_t>& path) {
    const std::vector<sim::MenuItem>* list = &bar;
    const sim::MenuItem* item = nullptr;
    for (std::size_t index : path) {
        if (index >= list->size()) return nullptr;
        item = &(*list)[index];
        list = &item->submenu;
    }
    return item;
}

// Any kind other than close or minimize is read as the full-screen button, so callers pass only
// button kinds.
bool hasButton(const sim::Window& w, Kind kind) {
    return kind == Kind::closeButton ? w.buttons.close : kind == Kind::minimizeButton ? w.buttons.minimize : w.buttons.fullScreen;
}

// Whether the element still exists in `r`; fills in its window or menu item.
bool resolve(const AXUIElement& e, Resolved& r) {
    // The window must still exist and still belong to this pid, so a window number now owned by
    // another process does not match. A button also needs its window to still show that button.
    if (e.isWindowPart()) {
        r.window = machine().window(e.windowNumber());
        return r.window && r.window->ownerPid == e.pid() && (!e.isButton() || hasButton(*r.window, e.kind()));
    }
    // The application needs nothing more, because gate has already found its process.
    if (e.kind() == Kind::application) return true;
    if (!r.process->menuBar) return false;
    const auto& path = e.menuPath();
    // The menu bar is the only menu element with an empty path.
    if (e.kind() == Kind::menuBar) return path.empty();
    r.item = itemAt(*r.process->menuBar, path);
    if (!r.item) return false;
    // Examples: {2} is a valid menu-bar item, and also a valid menu (the one it opens). {2, 1} is
    // a valid menu item, and a valid menu only if that item has a submenu. {2} as a menu item
    // fails.
    switch (e.kind()) {
        case Kind::menuBarItem: return path.size() == 1;
        case Kind::menu: return path.size() == 1 || !r.item->submenu.empty();
        case Kind::menuItem: return path.size() >= 2;
        default: return false;
    }
}

// A failure answered before the element is asked, or a value that an injected failure puts in
// place of the real one.
struct Gate {
    AXError error = kAXErrorSuccess;
    // Filled only for reads; a fault on a write or an action always becomes an error instead.
    std::optional<sim::AXSubstitute> substitute;
    Resolved resolved;
};

// The steps run in a fixed order, and each failure returns early with `resolved` only as far as it
// got. The call is counted even when trust is missing. Only an answering application is charged a
// response cost.
Gate gate(const AXUIElementRef& e, const std::string& name, AXFault::Call call) {
    Gate g;
    server().countCall();
    // The comma expression stores the error and then returns the gate carrying it.
    if (!AXIsProcessTrusted()) return g.error = kAXErrorAPIDisabled, g;
    auto process = machine().process(e->pid());
    if (!process) return g.error = kAXErrorCannotComplete, g;
    if (server().isHung(e->pid())) {
        // The caller waits out the messaging timeout for an application that never answers.
        if (Clock::isVirtual()) Clock::advance(server().messagingTimeout(e->pid()));
        return g.error = kAXErrorCannotComplete, g;
    }
    sim::ResponseCost::shared().spend(sim::ResponseCost::Kind::accessibilityCall);
    g.resolved.process = std::move(process);
    if (!resolve(*e, g.resolved)) return g.error = kAXErrorInvalidUIElement, g;
    // Faults are matched on pid, window number, role, attribute or action name, and call kind.
    // Faults are looked for only once the element has resolved.
    if (auto fault = server().takeFault(e->pid(), e->windowNumber(), e->role(), name, call)) {
        if (fault->value && call == AXFault::Call::read)
            g.substitute = fault->value;
        else
            g.error = static_cast<AXError>(fault->error);
    }
    return g;
}

Value object(const std::shared_ptr<NSObject>& o) { return Value(o); }
// Window 0 and an empty path suit elements that are neither window parts nor menus.
Value element(Kind kind, std::int32_t pid, std::uint32_t window = 0, std::vector<std::size_t> path = {}) {
    return object(AXUIElement::make(kind, pid, window, std::move(path)));
}

// Point, size and rect substitutes are wrapped in AXValue objects, as real geometry reads are. Any
// other substitute becomes a plain Value.
Value substituted(const sim::AXSubstitute& s) {
    return std::visit(
        [](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, CGPoint> || std::is_same_v<T, CGSize> || std::is_same_v<T, CGRect>)
                return object(AXValue::make(v));
            else
                return Value(v);
        },
        s);
}

// This list decides which attributes read and write accept at all. Its order is what
// AXUIElementCopyAttributeNames hands back.
std::vector<std::string> attributeNames(Kind kind) {
    switch (kind) {
        case Kind::application:
            return {kAXRoleAttribute,        kAXTitleAttribute,      kAXChildrenAttribute, kAXWindowsAttribute,  kAXFocusedWindowAttribute,
                    kAXMainWindowAttribute, kAXMenuBarAttribute,     kAXHiddenAttribute,   kAXFrontmostAttribute};
        case Kind::window:
            return {kAXRoleAttribute,       kAXSubroleAttribute,       kAXTitleAttribute,         kAXParentAttribute,
                    kAXChildrenAttribute,   kAXPositionAttribute,      kAXSizeAttribute,          kAXFocusedAttribute,
                    kAXMainAttribute,       kAXMinimizedAttribute,     kAXFullScreenAttribute,    kAXCloseButtonAttribute,
                    kAXMinimizeButtonAttribute, kAXFullScreenButtonAttribute};
        case Kind::closeButton:
        case Kind::minimizeButton:
        case Kind::fullScreenButton: return {kAXRoleAttribute, kAXSubroleAttribute, kAXParentAttribute, kAXEnabledAttribute};
        case Kind::menuBar:
        case Kind::menu: return {kAXRoleAttribute, kAXParentAttribute, kAXChildrenAttribute};
        case Kind::menuBarItem: return {kAXRoleAttribute, kAXTitleAttribute, kAXParentAttribute, kAXChildrenAttribute, kAXEnabledAttribute};
        case Kind::menuItem:
            return {kAXRoleAttribute,    kAXTitleAttribute,   kAXParentAttribute,           kAXChildrenAttribute,
                    kAXEnabledAttribute, kAXMenuItemCmdCharAttribute, kAXMenuItemCmdModifiersAttribute};
    }
    return {};
}

// A subset of attributeNames: buttons, menus and the menu bar have nothing settable.
std::vector<std::string> settableNames(Kind kind) {
    if (kind == Kind::window) return {kAXPositionAttribute, kAXSizeAttribute, kAXMainAttribute, kAXMinimizedAttribute, kAXFullScreenAttribute};
    if (kind == Kind::application) return {kAXHiddenAttribute, kAXFrontmostAttribute};
    return {};
}

std::vector<std::string> actionNames(const AXUIElement& e) {
    if (e.kind() == Kind::window) return {kAXRaiseAction};
    if (e.isButton() || e.kind() == Kind::menuItem) return {kAXPressAction};
    return {};
}

bool contains(const std::vector<std::string>& names, const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); }

// Returns null for kinds without a subrole. read is only asked for a subrole by kinds whose list
// includes one, and all of those have one here.
const char* subrole(Kind kind) {
    switch (kind) {
        case Kind::window: return kAXStandardWindowSubrole;
        case Kind::closeButton: return kAXCloseButtonSubrole;
        case Kind::minimizeButton: return kAXMinimizeButtonSubrole;
        case Kind::fullScreenButton: return kAXFullScreenButtonSubrole;
        default: return nullptr;
    }
}

// A menu bar lists items {i}, and a menu lists items at its path plus {i}. For example, menu {1}
// with three items gives {1,0}, {1,1} and {1,2}. A menu-bar item, or a menu item with a submenu,
// has one child: the menu at the same path. A plain menu item has no children.
Value menuChildren(const AXUIElement& e, const Resolved& r) {
    Array children;
    auto path = e.menuPath();
    if (e.kind() == Kind::menuBar) {
        for (std::size_t i = 0; i < r.process->menuBar->size(); ++i) children.push_back(element(Kind::menuBarItem, e.pid(), 0, {i}));
    } else if (e.kind() == Kind::menu) {
        for (std::size_t i = 0; i < r.item->submenu.size(); ++i) {
            auto itemPath = path;
            itemPath.push_back(i);
            children.push_back(element(Kind::menuItem, e.pid(), 0, itemPath));
        }
    } else if (e.kind() == Kind::menuBarItem || !r.item->submenu.empty()) {
        children.push_back(element(Kind::menu, e.pid(), 0, path));
    }
    return Value(std::move(children));
}

// Menu {1} goes up to menu-bar item {1}, and menu {1, 2} goes up to menu item {1, 2}. Menu item
// {1, 2} drops its last index to give menu {1}; resolve guarantees at least two indices, so
// pop_back is valid.
Value menuParent(const AXUIElement& e) {
    auto path = e.menuPath();
    switch (e.kind()) {
        case Kind::menuBar: return element(Kind::application, e.pid());
        case Kind::menuBarItem: return element(Kind::menuBar, e.pid());
        case Kind::menu: return element(path.size() == 1 ? Kind::menuBarItem : Kind::menuItem, e.pid(), 0, path);
        default: path.pop_back(); return element(Kind::menu, e.pid(), 0, path);
    }
}

// The attribute's value, or kAXErrorNoValue when the element has none now.
AXError read(const AXUIElement& e, const Resolved& r, const std::string& attribute, Value& out) {
    // Rejecting unlisted attributes first lets each branch below assume the attribute belongs to
    // this kind.
    if (!contains(attributeNames(e.kind()), attribute)) return kAXErrorAttributeUnsupported;
    std::int32_t pid = e.pid();
    if (attribute == kAXRoleAttribute) return out = Value(e.role()), kAXErrorSuccess;
    if (attribute == kAXSubroleAttribute) return out = Value(subrole(e.kind())), kAXErrorSuccess;
    switch (e.kind()) {
        case Kind::application: {
            if (attribute == kAXTitleAttribute) return out = Value(r.process->localizedName), kAXErrorSuccess;
            if (attribute == kAXHiddenAttribute) return out = Value(r.process->hidden), kAXErrorSuccess;
            if (attribute == kAXFrontmostAttribute) return out = Value(machine().frontmostProcess() == pid), kAXErrorSuccess;
            if (attribute == kAXMenuBarAttribute) {
                if (!r.process->menuBar) return kAXErrorNoValue;
                return out = element(Kind::menuBar, pid), kAXErrorSuccess;
            }
            if (attribute == kAXFocusedWindowAttribute || attribute == kAXMainWindowAttribute) {
                auto focused = ax::focusedWindow(pid);
                if (!focused) return kAXErrorNoValue;
                return out = element(Kind::window, pid, *focused), kAXErrorSuccess;
            }
            // Only the windows and children attributes remain here. Children are the listed
            // windows followed by the menu bar, when there is one.
            Array list;
            for (const auto& w : ax::listedWindows(pid)) list.push_back(element(Kind::window, pid, w->number));
            if (attribute == kAXChildrenAttribute && r.process->menuBar) list.push_back(element(Kind::menuBar, pid));
            return out = Value(std::move(list)), kAXErrorSuccess;
        }
        case Kind::window: {
            const sim::Window& w = *r.window;
            if (attribute == kAXTitleAttribute) return out = Value(w.title), kAXErrorSuccess;
            if (attribute == kAXParentAttribute) return out = element(Kind::application, pid), kAXErrorSuccess;
            if (attribute == kAXPositionAttribute) return out = object(AXValue::make(w.frame.origin)), kAXErrorSuccess;
            if (attribute == kAXSizeAttribute) return out = object(AXValue::make(w.frame.size)), kAXErrorSuccess;
            if (attribute == kAXMinimizedAttribute) return out = Value(w.minimized), kAXErrorSuccess;
            if (attribute == kAXFullScreenAttribute) return out = Value(w.fullScreen), kAXErrorSuccess;
            if (attribute == kAXFocusedAttribute || attribute == kAXMainAttribute)
                return out = Value(ax::focusedWindow(pid) == w.number), kAXErrorSuccess;
            // This order fixes the order of the children. A button the window lacks is skipped, so
            // asking for it by name ends in kAXErrorNoValue.
            const std::pair<const char*, Kind> buttons[] = {{kAXCloseButtonAttribute, Kind::closeButton},
                                                            {kAXMinimizeButtonAttribute, Kind::minimizeButton},
                                                            {kAXFullScreenButtonAttribute, Kind::fullScreenButton}};
            Array children;
            for (const auto& [name, kind] : buttons) {
                if (!hasButton(w, kind)) continue;
                if (attribute == name) return out = element(kind, pid, w.number), kAXErrorSuccess;
                children.push_back(element(kind, pid, w.number));
            }
            if (attribute != kAXChildrenAttribute) return kAXErrorNoValue;
            return out = Value(std::move(children)), kAXErrorSuccess;
        }
        case Kind::closeButton:
        case Kind::minimizeButton:
        case Kind::fullScreenButton:
            if (attribute == kAXParentAttribute) return out = element(Kind::window, pid, e.windowNumber()), kAXErrorSuccess;
            // Role, subrole and parent are handled already, so only the enabled attribute remains,
            // and it is always true.
            return out = Value(true), kAXErrorSuccess;  // enabled
        default: break;
    }
    // Only the menu kinds reach this point. The menu bar lists no title or enabled attribute, so
    // r.item is set wherever it is used below.
    if (attribute == kAXChildrenAttribute) return out = menuChildren(e, r), kAXErrorSuccess;
    if (attribute == kAXParentAttribute) return out = menuParent(e), kAXErrorSuccess;
    if (attribute == kAXTitleAttribute) return out = Value(r.item->title), kAXErrorSuccess;
    if (attribute == kAXEnabledAttribute) return out = Value(r.item->enabled), kAXErrorSuccess;
    if (attribute == kAXMenuItemCmdCharAttribute) {
        if (r.item->commandCharacter.empty()) return kAXErrorNoValue;
        return out = Value(r.item->commandCharacter), kAXErrorSuccess;
    }
    // The only attribute left is the command modifiers, which is listed for menu items alone.
    if (!r.item->commandModifiers) return kAXErrorNoValue;
    return out = Value(*r.item->commandModifiers), kAXErrorSuccess;
}

// Formats a written value for the action record: truth values as true or false, objects by their
// description, and anything else by the Value's own description.
std::string text(const Value& v) {
    if (v.isBool()) return v.boolValue() ? "true" : "false";
    if (auto o = v.object()) return o->description();
    return v.description();
}

// When gate failed before resolving, the window and item are empty and the title stays blank.
void record(const AXUIElement& e, const Resolved& r, const std::string& name, const std::string& value, AXError result) {
    sim::AXActionRecord entry;
    entry.pid = e.pid();
    entry.window = e.windowNumber();
    entry.role = e.role();
    if (r.window) entry.title = r.window->title;
    if (r.item) entry.title = r.item->title;
    entry.name = name;
    entry.value = value;
    entry.result = result;
    server().record(std::move(entry));
}

// Minimising and full screen are animated: the window server changes once the animation is over.
void animate(std::uint32_t number, double delay, std::function<void(sim::Window&)> change, bool comesForward) {
    // The window is found again by number when the change applies. Bringing it forward happens
    // before the change.
    auto apply = [number, change = std::move(change), comesForward] {
        if (comesForward) machine().windowServer().orderFront(number);
        machine().windowServer().update(number, change);
    };
    // A zero or negative delay applies the change at once; otherwise it runs on the main run loop
    // after the delay.
    if (delay <= 0)
        apply();
    else
        RunLoop::main().performAt(Clock::monotonic() + delay, apply);
}

void setMinimized(const sim::Window& w, bool minimized) {
    // Already being in the asked state schedules nothing. Un-minimising also brings the window
    // forward.
    if (w.minimized == minimized) return;
    // Coming back from the Dock brings the window forward.
    animate(w.number, server().minimizeDelay(), [minimized](sim::Window& x) { x.minimized = minimized; }, !minimized);
}

// The screen a window lies on (the one holding its centre, else the main one), in window-server
// coordinates.
CGRect screenOf(const sim::Window& w) {
    // Screen frames are flipped by CGFlip to compare with window frames. With no screens, the
    // window's own frame is used; a centre outside every screen falls back to the first one.
    auto screens = machine().screens();
    if (screens.empty()) return w.frame;
    CGPoint centre{w.frame.midX(), w.frame.midY()};
    for (const auto& screen : screens)
        if (CGFlip(screen.frame).contains(centre)) return CGFlip(screen.frame);
    return CGFlip(screens.front().frame);
}

// A full-screen window fills its screen, and takes its former frame back when it leaves.
void setFullScreen(const sim::Window& w, bool fullScreen) {
    // This test sees the state before any pending animation. So two quick requests to enter full
    // screen both get scheduled.
    if (w.fullScreen == fullScreen) return;
    animate(
        w.number, server().fullScreenDelay(),
        [fullScreen](sim::Window& x) {
            // Checked again when the change applies, so the second of two queued entries does
            // nothing. Without this check, that second entry would overwrite windowedFrame with
            // the full-screen frame.
            if (x.fullScreen == fullScreen) return;
            x.fullScreen = fullScreen;
            if (fullScreen) {
                // The windowed frame is saved before the screen frame replaces it, so leaving full
                // screen can restore it.
                x.windowedFrame = x.frame;
                x.frame = screenOf(x);
            } else if (!x.windowedFrame.isEmpty()) {  // one that started full screen keeps its frame
                x.frame = x.windowedFrame;
            }
        },
        false);
}

// Closing asks the application: one with unsaved changes asks to save, and the window stays.
void closeWindow(const sim::Window& w) {
    if (!w.asksToSaveOnClose) machine().windowServer().removeWindow(w.number);
}

// A disabled item fails with kAXErrorCannotComplete. Window commands act on the application's
// focused window at the time of the press. With no focused window they succeed and do nothing.
// Full screen toggles.
AXError pressMenuItem(const AXUIElement& e, const Resolved& r) {
    if (!r.item->enabled) return kAXErrorCannotComplete;
    std::int32_t pid = e.pid();
    auto focused = ax::focusedWindow(pid);
    auto target = focused ? machine().window(*focused) : nullptr;
    switch (r.item->action) {
        case sim::MenuItem::Action::close:
            if (target) closeWindow(*target);
            break;
        case sim::MenuItem::Action::minimize:
            if (target) setMinimized(*target, true);
            break;
        case sim::MenuItem::Action::fullScreen:
            if (target) setFullScreen(*target, !target->fullScreen);
            break;
        case sim::MenuItem::Action::hide: machine().setProcessHidden(pid, true); break;
        case sim::MenuItem::Action::quit: machine().terminateProcess(pid); break;
        case sim::MenuItem::Action::none: break;
    }
    return kAXErrorSuccess;
}

// Menu items are handled before r.window is dereferenced, because they have no window.
AXError perform(const AXUIElement& e, const Resolved& r, const std::string& action) {
    if (!contains(actionNames(e), action)) return kAXErrorActionUnsupported;
    if (e.kind() == Kind::menuItem) return pressMenuItem(e, r);
    const sim::Window& w = *r.window;
    switch (e.kind()) {
        case Kind::window: machine().windowServer().orderFront(w.number); break;  // minimised stays minimised
        case Kind::closeButton: closeWindow(w); break;
        case Kind::minimizeButton: setMinimized(w, true); break;
        case Kind::fullScreenButton: setFullScreen(w, !w.fullScreen); break;
        default: break;
    }
    return kAXErrorSuccess;
}

// Only a truth value is accepted; any other value, such as an integer, gives nullopt and so
// kAXErrorIllegalArgument.
std::optional<bool> truthValue(const Value& v) { return v.isBool() ? std::optional<bool>(*v.exactly<bool>()) : std::nullopt; }

AXError write(const AXUIElement& e, const Resolved& r, const std::string& attribute, const Value& value) {
    if (!contains(attributeNames(e.kind()), attribute)) return kAXErrorAttributeUnsupported;
    // A listed but read-only attribute gets the same answer as an unknown one.
    if (!contains(settableNames(e.kind()), attribute)) return kAXErrorAttributeUnsupported;
    auto axValue = value.objectAs<AXValue>();
    // Hidden takes the flag either way. Frontmost true brings the application forward, while false
    // succeeds and changes nothing.
    if (e.kind() == Kind::application) {
        auto flag = truthValue(value);
        if (!flag) return kAXErrorIllegalArgument;
        if (attribute == kAXHiddenAttribute)
            machine().setProcessHidden(e.pid(), *flag);
        else if (*flag)
            machine().setFrontmostProcess(e.pid());
        return kAXErrorSuccess;
    }
    const sim::Window& w = *r.window;
    // The write starts from the current frame, so only one half changes. For example, setting the
    // size to {800, 600} keeps the origin.
    if (attribute == kAXPositionAttribute || attribute == kAXSizeAttribute) {
        CGRect frame = w.frame;
        bool ok = attribute == kAXPositionAttribute ? AXValueGetValue(axValue, kAXValueCGPointType, &frame.origin)
                                                    : AXValueGetValue(axValue, kAXValueCGSizeType, &frame.size);
        if (!ok) return kAXErrorIllegalArgument;
        machine().windowServer().update(w.number, [frame](sim::Window& x) { x.frame = frame; });
        return kAXErrorSuccess;
    }
    // Minimized, full screen and main remain. Main true brings the window forward, while false
    // succeeds and changes nothing.
    auto flag = truthValue(value);
    if (!flag) return kAXErrorIllegalArgument;
    if (attribute == kAXMinimizedAttribute)
        setMinimized(w, *flag);
    else if (attribute == kAXFullScreenAttribute)
        setFullScreen(w, *flag);
    else if (*flag)
        machine().windowServer().orderFront(w.number);
    return kAXErrorSuccess;
}

}  // namespace

std::shared_ptr<AXUIElement> AXUIElement::make(Kind kind, std::int32_t pid, std::uint32_t window, std::vector<std::size_t> menuPath) {
    return alloc<AXUIElement>(kind, pid, window, std::move(menuPath));
}

std::string AXUIElement::role() const {
    switch (kind_) {
        case Kind::application: return kAXApplicationRole;
        case Kind::window: return kAXWindowRole;
        case Kind::closeButton:
        case Kind::minimizeButton:
        case Kind::fullScreenButton: return kAXButtonRole;
        case Kind::menuBar: return kAXMenuBarRole;
        case Kind::menuBarItem: return kAXMenuBarItemRole;
        case Kind::menu: return kAXMenuRole;
        case Kind::menuItem: return kAXMenuItemRole;
    }
    return {};
}

std::string AXUIElement::description() const {
    std::ostringstream out;
    out << "<AXUIElement " << role();
    // A window's subrole is left out, giving for example "<AXUIElement AXWindow pid 42 window 7>".
    if (auto s = subrole(kind_); s && kind_ != Kind::window) out << " " << s;
    out << " pid " << pid_;
    if (window_) out << " window " << window_;
    if (!menuPath_.empty()) {
        out << " menu";
        for (auto i : menuPath_) out << " " << i;
    }
    out << ">";
    return out.str();
}

// Equality is by identity fields, so elements made separately for the same thing compare equal.
bool AXUIElement::isEqual(const NSObject* other) const {
    auto e = dynamic_cast<const AXUIElement*>(other);
    return e && e->kind_ == kind_ && e->pid_ == pid_ && e->window_ == window_ && e->menuPath_ == menuPath_;
}

// The hash uses exactly the fields isEqual compares, so equal elements hash alike. The menu path
// is folded in with a factor of 31.
std::size_t AXUIElement::hash() const {
    std::size_t h = std::hash<int>()(static_cast<int>(kind_)) ^ (std::hash<std::int32_t>()(pid_) << 1) ^ (std::hash<std::uint32_t>()(window_) << 2);
    for (auto i : menuPath_) h = h * 31 + i;
    return h;
}

// Runs the full gate for callers elsewhere, injected faults included, but returns only its error.
AXError ax::checkCall(const AXUIElementRef& element, const std::string& name, AXFault::Call call) { return gate(element, name, call).error; }

AXUIElementRef AXUIElementCreateApplication(std::int32_t pid) { return AXUIElement::make(Kind::application, pid); }

// Argument checks come before gate, so a rejected call is not counted.
AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& attribute, Value* value) {
    if (!element || !value) return kAXErrorIllegalArgument;
    Gate g = gate(element, attribute, AXFault::Call::read);
    if (g.error != kAXErrorSuccess) return g.error;
    // A substitute is returned without reading at all, even for an attribute the element does not
    // list.
    if (g.substitute) return *value = substituted(*g.substitute), kAXErrorSuccess;
    Value out;
    AXError error = read(*element, g.resolved, attribute, out);
    if (error == kAXErrorSuccess) *value = std::move(out);
    return error;
}

AXError AXUIElementCopyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    if (!element || !names) return kAXErrorIllegalArgument;
    // The empty name matches only faults injected for an empty name.
    Gate g = gate(element, "", AXFault::Call::read);
    if (g.error != kAXErrorSuccess) return g.error;
    *names = attributeNames(element->kind());
    return kAXErrorSuccess;
}

AXError AXUIElementIsAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    if (!element || !settable) return kAXErrorIllegalArgument;
    Gate g = gate(element, attribute, AXFault::Call::read);
    if (g.error != kAXErrorSuccess) return g.error;
    // Support is checked only after gate succeeds, so trust, process and element failures take
    // precedence.
    if (!contains(attributeNames(element->kind()), attribute)) return kAXErrorAttributeUnsupported;
    *settable = contains(settableNames(element->kind()), attribute);
    return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute, const Value& value) {
    if (!element) return kAXErrorIllegalArgument;
    Gate g = gate(element, attribute, AXFault::Call::write);
    AXError result = g.error != kAXErrorSuccess ? g.error : write(*element, g.resolved, attribute, value);
    // Writes are recorded even when they fail, except when trust is missing. An early gate failure
    // leaves the record without a title.
    if (g.error != kAXErrorAPIDisabled) record(*element, g.resolved, attribute, text(value), result);
    return result;
}

AXError AXUIElementCopyActionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    if (!element || !names) return kAXErrorIllegalArgument;
    Gate g = gate(element, "", AXFault::Call::read);
    if (g.error != kAXErrorSuccess) return g.error;
    *names = actionNames(*element);
    return kAXErrorSuccess;
}

AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action) {
    if (!element) return kAXErrorIllegalArgument;
    Gate g = gate(element, action, AXFault::Call::action);
    AXError result = g.error != kAXErrorSuccess ? g.error : perform(*element, g.resolved, action);
    if (g.error != kAXErrorAPIDisabled) record(*element, g.resolved, action, "", result);
    return result;
}

AXError AXUIElementGetPid(const AXUIElementRef& element, std::int32_t* pid) {
    if (!element || !pid) return kAXErrorIllegalArgument;
    *pid = element->pid();
    return kAXErrorSuccess;
}

AXError AXUIElementGetWindow(const AXUIElementRef& element, std::uint32_t* windowNumber) {
    // Non-window elements are rejected before gate, so those calls are neither counted nor gated.
    if (!element || !windowNumber || element->kind() != Kind::window) return kAXErrorIllegalArgument;
    Gate g = gate(element, "", AXFault::Call::read);
    if (g.error != kAXErrorSuccess) return g.error;
    *windowNumber = element->windowNumber();
    return kAXErrorSuccess;
}

AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds) {
    // `!(timeoutInSeconds >= 0)` rejects NaN as well as negative values.
    if (!element || !(timeoutInSeconds >= 0)) return kAXErrorIllegalArgument;
    std::optional<std::int32_t> pid;
    // A null pid applies the timeout to every application.
    if (element->kind() == Kind::application) pid = element->pid();
    server().setMessagingTimeout(pid, timeoutInSeconds);
    return kAXErrorSuccess;
}

}  // namespace mac
