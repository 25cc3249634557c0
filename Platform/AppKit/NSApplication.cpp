#include "AppKit/NSApplication.h"

#include "AppKit/NSEventRouter.h"
#include "AppKit/NSFont.h"
#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSWindow.h"
#include "Dispatch/DispatchQueue.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(NSApplication, NSObject, [](ObjCClass& c) {
    c.addIvar({"effectiveAppearance",
               [](const NSObject& o) {
                   auto& app = static_cast<const NSApplication&>(o);
                   std::lock_guard lock(app.mutex_);
                   return Value(std::static_pointer_cast<NSObject>(app.reportedAppearance_));
               },
               {}});
})

namespace {
constexpr const char* kEffectiveAppearanceKey = "effectiveAppearance";
constexpr const char* kThemeChangedNotification = "AppleInterfaceThemeChangedNotification";

// The machine only announces the dark setting; the application follows it on the main queue,
// after Foundation has written it into the global domain.
const int kAppearanceWatcher = sim::Machine::shared().addSystemObserver(
    [](sim::Machine::SystemEvent event) {
        if (event == sim::Machine::SystemEvent::darkModeChanged) DispatchQueue::main().async([] { NSApplication::shared()->systemAppearanceDidChange(); });
    },
    true);
}  // namespace

std::shared_ptr<NSApplication> NSApplication::shared() {
    static const SharedInstance<NSApplication> instance([] {
        // The router hands this application its events and every pointer move.
        NSEventRouter::shared().setApplicationSink([](const NSEventRef& event) { NSApplication::shared()->sendEvent(event); });
        NSEventRouter::shared().setPointerObserver([](const sim::InputEvent& input) { NSWindow::trackPointer(input.location, NSEvent::make(input)->type()); });
        auto app = alloc<NSApplication>();
        app->reportedAppearance_ = app->effectiveAppearance();
        return app;
    });
    auto app = instance.get();
    // The application object exists only in a process the machine knows.
    NSRunningApplication::currentApplication();
    return app;
}

std::shared_ptr<NSApplicationDelegate> NSApplication::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void NSApplication::setDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

void NSApplication::run() {
    assertMainThread();
    {
        std::lock_guard lock(mutex_);
        if (running_ || terminated_) return;
        running_ = true;
    }
    // Fonts and glyphs load now, so the first window drawn later costs no font loading.
    NSFont::warmUp();
    auto notification = NSNotification::make(NSApplicationDidFinishLaunchingNotification, self<NSObject>());
    if (auto d = delegate()) d->applicationDidFinishLaunching(notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
    // Something else may stop the main loop (a modal session ending); only terminate ends the run.
    while (!isTerminated()) RunLoop::main().run();
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool NSApplication::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void NSApplication::terminate(const ObjectRef&) {
    assertMainThread();
    {
        std::lock_guard lock(mutex_);
        ++terminateCount_;
        if (terminated_) return;
    }
    auto notification = NSNotification::make(NSApplicationWillTerminateNotification, self<NSObject>());
    if (auto d = delegate()) d->applicationWillTerminate(notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    RunLoop::main().stop();
    NSRunningApplication::currentApplication()->terminate();
}

bool NSApplication::isTerminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

int NSApplication::terminateCount() const {
    std::lock_guard lock(mutex_);
    return terminateCount_;
}

std::shared_ptr<NSAppearance> NSApplication::effectiveAppearance() const {
    if (auto set = appearance()) return set;
    return NSAppearance::named(sim::Machine::shared().darkMode() ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua);
}

std::shared_ptr<NSAppearance> NSApplication::appearance() const {
    std::lock_guard lock(mutex_);
    return appearance_;
}

void NSApplication::setAppearance(const std::shared_ptr<NSAppearance>& appearance) {
    appearanceChanged([&] {
        std::lock_guard lock(mutex_);
        appearance_ = appearance;
    });
}

void NSApplication::systemAppearanceDidChange() {
    appearanceChanged([] {});
    NSDistributedNotificationCenter::defaultCenter()->postNotificationName(kThemeChangedNotification, std::nullopt, true);
}

void NSApplication::appearanceChanged(const std::function<void()>& change) {
    change();
    auto now = effectiveAppearance();
    bool differs;
    {
        std::lock_guard lock(mutex_);
        differs = now != reportedAppearance_;
    }
    if (!differs) return;
    changeValueForKey(kEffectiveAppearanceKey, [&] {
        std::lock_guard lock(mutex_);
        reportedAppearance_ = now;
    });
    for (const auto& window : windows()) window->frameView()->updateEffectiveAppearance();
}

std::shared_ptr<NSWindow> NSApplication::keyWindow() const { return NSWindow::keyWindow(); }

std::shared_ptr<NSWindow> NSApplication::mainWindow() const { return NSWindow::mainWindow(); }

std::vector<std::shared_ptr<NSWindow>> NSApplication::windows() const { return NSWindow::windows(); }

bool NSApplication::isActive() const { return NSRunningApplication::currentApplication()->isActive(); }

bool NSApplication::isFullKeyboardAccessEnabled() const {
    auto global = NSUserDefaults::standardUserDefaults()->persistentDomainForName(NSGlobalDomain);
    const Value& mode = global ? (*global)["AppleKeyboardUIMode"] : Value();
    return mode.isNumber() && (mode.integerValue() & 2) != 0;
}

void NSApplication::sendEvent(const NSEventRef& event) {
    if (!event) return;
    if (event->input().isMouse()) {
        if (auto window = event->window()) window->sendEvent(event);
    } else if (auto key = keyWindow()) {
        key->sendEvent(event);
    }
}

bool NSApplication::sendAction(const SEL& action, const std::shared_ptr<NSObject>& target, const std::shared_ptr<NSObject>& sender) {
    if (action.empty()) return false;
    if (target) {
        if (!target->respondsToSelector(action)) return false;
        target->performSelector(action, Value(sender));
        return true;
    }
    auto key = keyWindow();
    for (std::shared_ptr<NSResponder> r = key ? key->firstResponder() : nullptr; r; r = r->nextResponder()) {
        if (r->respondsToSelector(action)) {
            r->performSelector(action, Value(sender));
            return true;
        }
    }
    return false;
}

void NSApplication::activate(bool ignoringOtherApps) {
    NSRunningApplication::currentApplication()->activate(ignoringOtherApps ? std::uint64_t{NSApplicationActivateIgnoringOtherApps} : std::uint64_t{0});
}

std::shared_ptr<NSMenu> NSApplication::mainMenu() const {
    std::lock_guard lock(mutex_);
    return mainMenu_;
}

void NSApplication::setMainMenu(const std::shared_ptr<NSMenu>& menu) {
    std::lock_guard lock(mutex_);
    mainMenu_ = menu;
}

int NSApplicationMain(const std::shared_ptr<NSApplicationDelegate>& delegate) {
    auto app = NSApplication::shared();
    app->setDelegate(delegate);
    app->run();
    return 0;
}

}  // namespace mac
