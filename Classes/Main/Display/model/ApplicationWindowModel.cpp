/*
 * Wraps one window's Accessibility element for the switcher: it reads the window's title, size and
 * position, listens to six window notices, and carries out the cell buttons' actions (quit, close,
 * minimise, full screen, activate). make() builds the model and, for an element that has a window
 * number, registers an observer whose deliveries go through observerCallback, handleNotification
 * and report to the owner's handler. Read facts are cached by known(), keyed by the current list
 * building and by whether a notice keeps them fresh. The matching hears flags are set only by
 * addWindowObserver, and handleNotification invalidates the cached fact a notice reports as
 * changed.
 */
#include "Main/Display/model/ApplicationWindowModel.h"

#include "AppKit/NSEvent.h"
#include "AppKit/NSRunningApplication.h"
#include "ApplicationServices/AXConstants.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "KZKit/Async.h"
#include "KZKit/NSObject+KZEventMonitor.h"
#include "KZLog.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ListBuilding.h"

namespace zorvo {

MAC_OBJECT_IMPL(ApplicationWindowModel, mac::NSObject, [](mac::ObjCClass& c) {
    // Reachable by selector with the raw byte, as the cells' buttons call it.
    c.addMethod("operateWithType:", [](mac::NSObject& self, const mac::Value& argument) {
        // The argument's integer is cast straight to OperateButtonType, so callers pass the enum's
        // raw value.
        static_cast<ApplicationWindowModel&>(self).operateWithType(static_cast<OperateButtonType>(argument.integerValue()));
        return mac::Value();
    });
})

namespace {
// The application comes forward first, then the window is raised, then a menu command is pressed
// in the frontmost application.
constexpr double kRaiseDelay = 0.05;
// The menu press waits 0.2 s, longer than the 0.05 s raise that activateAndRaise schedules, so the
// raise has been attempted before closeWindow checks focus.
constexpr double kMenuPressDelay = 0.2;
// The standard commands, as menu-item modifier codes and command characters.
constexpr std::int64_t kCommandModifiers = 0;
// Paired with "F" in hasFullScreenButton; kCommandModifiers is paired with "W" for closing.
constexpr std::int64_t kControlCommandModifiers = 4;

// The same six notices are added in addWindowObserver and removed in the destructor, so editing
// this list keeps both in step.
const char* const kWindowNotifications[] = {
    mac::kAXWindowMovedNotification,          mac::kAXTitleChangedNotification,  mac::kAXWindowMiniaturizedNotification,
    mac::kAXWindowDeminiaturizedNotification, mac::kAXWindowResizedNotification, mac::kAXUIElementDestroyedNotification,
};

// A present element under the attribute.
mac::AXUIElementRef elementAttribute(const mac::AXUIElementRef& element, const std::string& attribute) {
    mac::Value value;
    // A null element or a failed copy both give nullptr, so callers can treat "absent" and
    // "unreadable" alike.
    if (!element || mac::AXUIElementCopyAttributeValue(element, attribute, &value) != mac::kAXErrorSuccess) return nullptr;
    return value.objectAs<mac::AXUIElement>();
}
}  // namespace

std::uint32_t WindowNumber(const mac::AXUIElementRef& element) {
    std::uint32_t number = 0;
    // Zero means "no number": a null element and a failed lookup both return it.
    if (!element || mac::AXUIElementGetWindow(element, &number) != mac::kAXErrorSuccess) return 0;
    return number;
}

// The wrapper exists only for a non-null element, which is why every reader checks elementWrapper_
// before use.
ApplicationWindowModel::ApplicationWindowModel(const std::shared_ptr<ApplicationModel>& app, mac::AXUIElementRef element)
    : app_(app), elementWrapper_(element ? AXElementWrapper::make(element) : nullptr), element_(std::move(element)) {}

std::shared_ptr<ApplicationWindowModel> ApplicationWindowModel::make(const std::shared_ptr<ApplicationModel>& app, mac::AXUIElementRef element) {
    auto window = alloc<ApplicationWindowModel>(app, std::move(element));
    // Only numbered windows get an observer; the others never hear notices, so their cached facts
    // last at most one list building.
    if (window->windowNumber() != 0) window->addWindowObserver();
    return window;
}

ApplicationWindowModel::~ApplicationWindowModel() {
    KZLOG(kz::KZLogStyle::default_(), "window deinit " + description());
    kz::removeAllMonitors(*this);
    // observer_ can be set while element_ is null (addWindowObserver stores it before checking the
    // element), so notices are removed only when both exist, but the run-loop source is always
    // removed.
    if (!observer_) return;
    if (element_)
        for (const char* notification : kWindowNotifications) mac::AXObserverRemoveNotification(observer_, element_, notification);
    mac::RunLoop::main().removeSource(mac::AXObserverGetRunLoopSource(observer_), mac::RunLoopDefaultMode);
}

std::string ApplicationWindowModel::description() const {
    return "<ApplicationWindowModel: " + std::to_string(knownWindowNumber()) + ">";
}

std::uint32_t ApplicationWindowModel::windowNumber() const {
    std::uint32_t number = WindowNumber(element_);
    // A zero read leaves the last known number in place, so a window whose element stops answering
    // still describes and matches itself by that number.
    if (number != 0) number_.store(number, std::memory_order_relaxed);
    return number;
}

// Returns the cached value only during a list building (nonzero id) and only when the fact is kept
// by a notice still heard, or was read in this very building. Otherwise it reads afresh. A failed
// read returns nullopt and keeps the old fact. Example: a title read in building 5 with
// hearsTitle_ false is reused within building 5 but read again in building 6; outside any building
// (id 0) it is always read.
template <typename T, typename Read>
std::optional<T> ApplicationWindowModel::known(Fact<T>& fact, bool noticeHeard, Read read) {
    std::uint64_t building = ListBuilding::current();
    if (building != 0 && fact.value && ((fact.keptByNotice && noticeHeard) || fact.building == building)) return fact.value;
    std::optional<T> value = read();
    if (!value) return std::nullopt;
    fact = {value, building, noticeHeard};
    return value;
}

std::string ApplicationWindowModel::composedTitle(const std::optional<std::string>& windowTitle) const {
    // An untitled window takes the application's localized name, or "" when there is none.
    if (windowTitle && !windowTitle->empty()) return *windowTitle;
    auto owner = app();
    if (owner && owner->runningApp()) return owner->runningApp()->localizedName().value_or("");
    return "";
}

std::string ApplicationWindowModel::title() {
    std::optional<std::string> windowTitle;
    if (elementWrapper_) windowTitle = known(title_, hearsTitle_, [&] { return elementWrapper_->stringValue(mac::kAXTitleAttribute); });
    return composedTitle(windowTitle);
}

std::optional<std::string> ApplicationWindowModel::knownTitle() const {
    // Never touches the element: nullopt unless a title is cached.
    if (!title_.value) return std::nullopt;
    return composedTitle(title_.value);
}

mac::CGSize ApplicationWindowModel::size() {
    if (!elementWrapper_) return {};
    // A failed read gives a zero size, which captureScreenshot treats as "no picture".
    return known(size_, hearsResize_, [&] { return elementWrapper_->sizeValue(); }).value_or(mac::CGSize{});
}

std::optional<mac::CGPoint> ApplicationWindowModel::position() {
    if (!elementWrapper_) return std::nullopt;
    return known(position_, hearsMove_, [&] { return elementWrapper_->positionValue(); });
}

// Afterwards no fact can be kept by a notice, since the flags stay false until addWindowObserver
// runs again; cached values last at most one building.
void ApplicationWindowModel::forgetNoticeKeptFacts() {
    hearsTitle_ = hearsResize_ = hearsMove_ = hearsDestruction_ = false;
    title_ = {};
    size_ = {};
    position_ = {};
}

bool ApplicationWindowModel::hasButtonOrMenuItem(const std::string& button, std::int64_t modifiers, const std::string& cmdChar) {
    // The window's own button counts first; otherwise the application's menu must hold an item
    // with those modifiers and that command character.
    if (elementAttribute(element_, button)) return true;
    auto owner = app();
    return owner && owner->elementWrapper() && owner->elementWrapper()->findMenuItem(modifiers, cmdChar);
}

bool ApplicationWindowModel::hasFullScreenButton() {
    return hasButtonOrMenuItem(mac::kAXFullScreenButtonAttribute, kControlCommandModifiers, "F");
}

bool ApplicationWindowModel::hasCloseButton() { return hasButtonOrMenuItem(mac::kAXCloseButtonAttribute, kCommandModifiers, "W"); }

mac::NSImageRef ApplicationWindowModel::icon() {
    mac::NSImageRef image;
    auto owner = app();
    if (owner && owner->runningApp()) image = owner->runningApp()->icon();
    // Falls back to the process that owns the element when the owner gives no icon.
    if (!image) {
        std::int32_t pid = 0;
        if (!element_ || mac::AXUIElementGetPid(element_, &pid) != mac::kAXErrorSuccess) pid = 0;
        if (auto process = mac::NSRunningApplication::runningApplicationWithProcessIdentifier(pid)) image = process->icon();
    }
    if (!image) return mac::NSImage::make();
    // The representation best suited to 128×128 is wrapped in a 128-point image; without one, the
    // original image is returned, and with no image at all, an empty one.
    auto rep = image->bestRepresentationForRect(mac::CGRect::make(0, 0, 128, 128));
    if (!rep) return image;
    auto sized = mac::NSImage::make({128, 128});
    sized->addRepresentation(rep);
    return sized;
}

void ApplicationWindowModel::toggle(const std::string& attribute) {
    if (!element_) return;
    // A missing wrapper or unreadable value counts as false, so the toggle then writes true.
    bool current = elementWrapper_ && elementWrapper_->boolValue(attribute);
    mac::AXUIElementSetAttributeValue(element_, attribute, mac::Value(!current));
}

void ApplicationWindowModel::activateAndRaise(bool bringBackFromDock) {
    auto owner = app();
    // The activation happens at once; the raise follows 0.05 s later on the scheduled block.
    if (owner && owner->runningApp()) owner->runningApp()->activate(mac::NSApplicationActivateIgnoringOtherApps);
    // Kept alive until it has run.
    kz::Async::after(kRaiseDelay, [window = self<ApplicationWindowModel>(), bringBackFromDock] {
        if (!window->element_) return;
        mac::AXError raised = mac::AXUIElementPerformAction(window->element_, mac::kAXRaiseAction);
        // A raise leaves a minimised window in the Dock, and the chosen window must come forward: it
        // is brought back once the raise is done. An application that does not answer is asked
        // nothing more, so it holds up the tool no longer than the raise.
        if (!bringBackFromDock || raised == mac::kAXErrorCannotComplete) return;
        if (window->elementWrapper_ && window->elementWrapper_->boolValue(mac::kAXMinimizedAttribute))
            mac::AXUIElementSetAttributeValue(window->element_, mac::kAXMinimizedAttribute, mac::Value(false));
    });
}

void ApplicationWindowModel::operateWithType(OperateButtonType type) {
    switch (type) {
        case OperateButtonType::quit: quitApp(); break;
        case OperateButtonType::close: closeWindow(); break;
        case OperateButtonType::mini: toggle(mac::kAXMinimizedAttribute); break;
        case OperateButtonType::fullscreen: toggle(mac::kAXFullScreenAttribute); break;
        // true so that a minimised window is brought back from the Dock after the raise.
        case OperateButtonType::activate: activateAndRaise(true); break;
    }
}

void ApplicationWindowModel::quitApp() {
    auto owner = app();
    // The window model, not the application model, is the notice's object.
    if (owner) ApplicationModel::quitRunningApp(owner->runningApp(), self<mac::NSObject>());
}

void ApplicationWindowModel::closeWindow() {
    // Full screen is switched off before the close is pressed.
    if (element_ && elementWrapper_ && elementWrapper_->boolValue(mac::kAXFullScreenAttribute))
        mac::AXUIElementSetAttributeValue(element_, mac::kAXFullScreenAttribute, mac::Value(false));
    if (auto button = elementAttribute(element_, mac::kAXCloseButtonAttribute)) {
        mac::AXError error = mac::AXUIElementPerformAction(button, mac::kAXPressAction);
        if (error == mac::kAXErrorSuccess)
            KZLOG(kz::KZLogStyle::success(), "手动关闭窗口成功 " + description());
        else
            KZLOG(kz::KZLogStyle::failure(), "手动关闭窗口失败 ", static_cast<std::int64_t>(error), description());
        // A failed press is only logged; it does not fall back to the menu item.
        return;
    }
    auto owner = app();
    auto item = owner && owner->elementWrapper() ? owner->elementWrapper()->findMenuItem(kCommandModifiers, "W") : nullptr;
    if (!item) return;
    // false: a minimised window is not restored just to be closed by the menu.
    activateAndRaise(false);
    kz::Async::after(kMenuPressDelay, [window = self<ApplicationWindowModel>(), item] {
        mac::DispatchQueue::main().async([window, item] {
            // The command closes the application's focused window: press it only when that is this
            // window, so another one is never closed by mistake.
            auto owner = window->app();
            auto focused = owner ? elementAttribute(owner->element(), mac::kAXFocusedWindowAttribute) : nullptr;
            // Compared with the last known number, so the check still holds for an element that no
            // longer reports its number.
            if (!focused || WindowNumber(focused) != window->knownWindowNumber()) {
                KZLOG(kz::KZLogStyle::failure(), "手动关闭窗口失败 - close menu item: not the focused window", window->description());
                return;
            }
            mac::AXError error = mac::AXUIElementPerformAction(item, mac::kAXPressAction);
            if (error == mac::kAXErrorSuccess)
                KZLOG(kz::KZLogStyle::success(), "手动关闭窗口成功 - close menu item ", item->description());
            else
                KZLOG(kz::KZLogStyle::failure(), "手动关闭窗口失败 - close menu item ", static_cast<std::int64_t>(error), item->description());
        });
    });
}

void ApplicationWindowModel::addWindowObserver() {
    auto owner = app();
    if (!owner || !owner->runningApp()) return;
    mac::AXObserverRef observer;
    // One observer per window, created for the owning application's process.
    if (mac::AXObserverCreate(owner->runningApp()->processIdentifier(), &ApplicationWindowModel::observerCallback, &observer) !=
        mac::kAXErrorSuccess)
        return;
    observer_ = observer;
    if (!element_) return;
    // Registered only under trust: each notice heard keeps the fact it tells of current.
    const std::pair<const char*, bool*> kKept[] = {{mac::kAXUIElementDestroyedNotification, &hearsDestruction_},
                                                   {mac::kAXTitleChangedNotification, &hearsTitle_},
                                                   {mac::kAXWindowResizedNotification, &hearsResize_},
                                                   {mac::kAXWindowMovedNotification, &hearsMove_}};
    // Each notice is registered with this model as refcon, and the flag for a kept fact records
    // whether its registration succeeded.
    for (const char* notification : kWindowNotifications) {
        bool added = mac::AXObserverAddNotification(observer_, element_, notification, this) == mac::kAXErrorSuccess;
        for (const auto& [name, hears] : kKept)
            if (std::string(name) == notification) *hears = added;
    }
    // Deliveries arrive through the main run loop in the default mode.
    mac::RunLoop::main().addSource(mac::AXObserverGetRunLoopSource(observer_), mac::RunLoopDefaultMode);
}

void ApplicationWindowModel::observerCallback(const mac::AXObserverRef&, const mac::AXUIElementRef&, const std::string& notification,
                                              void* refcon) {
    KZLOG(kz::KZLogStyle::default_(), notification);
    if (!refcon) return;
    // A strong reference keeps the model alive through handleNotification even if the handler
    // drops the last other reference.
    auto window = static_cast<ApplicationWindowModel*>(refcon)->self<ApplicationWindowModel>();
    window->handleNotification(notification);
    // A destroyed window may just have left its application's list: it lets go of its observer
    // only once this delivery is over.
    mac::DispatchQueue::main().async([window] {});
}

void ApplicationWindowModel::handleNotification(const std::string& notification) {
    static const std::pair<const char*, ApplicationWindowNotificationType> kReports[] = {
        {mac::kAXWindowMovedNotification, ApplicationWindowNotificationType::moved},
        {mac::kAXTitleChangedNotification, ApplicationWindowNotificationType::titleChanged},
        {mac::kAXWindowMiniaturizedNotification, ApplicationWindowNotificationType::miniaturized},
        {mac::kAXWindowDeminiaturizedNotification, ApplicationWindowNotificationType::deminiaturized},
        {mac::kAXWindowResizedNotification, ApplicationWindowNotificationType::resized},
        {mac::kAXUIElementDestroyedNotification, ApplicationWindowNotificationType::destroyed},
    };
    // Notices missing from the table are ignored and never reported.
    for (const auto& [notice, type] : kReports) {
        if (notification != notice) continue;
        if (type == ApplicationWindowNotificationType::moved) {
            // The mouse location at the moment of the move is kept, and the cached position is
            // dropped so position() reads it again.
            lastMousePoint_ = mac::NSEvent::mouseLocation();
            position_ = {};
        }
        // What the notice says changed is no longer known: reports leave it out until it is read again.
        if (type == ApplicationWindowNotificationType::titleChanged) title_ = {};
        if (type == ApplicationWindowNotificationType::resized && elementWrapper_) {
            // The size logged is the size kept.
            auto size = elementWrapper_->sizeValue();
            // The new size is cached under the current building and kept by the resize notice; a
            // failed read clears the cached size.
            size_ = size ? Fact<mac::CGSize>{size, ListBuilding::current(), hearsResize_} : Fact<mac::CGSize>{};
            mac::CGSize logged = size.value_or(mac::CGSize{});
            KZLOG(kz::KZLogStyle::default_(), "window resized", logged.width, logged.height);
        }
        report(type);
        return;
    }
}

void ApplicationWindowModel::report(ApplicationWindowNotificationType type) {
    // The handler receives a strong reference to this model along with the type.
    if (notificationHandler_) notificationHandler_(self<ApplicationWindowModel>(), type);
}

}  // namespace zorvo
