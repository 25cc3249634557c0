#include "KZKit/NSResponder+KZTheme.h"

#include "AppKit/NSApplication.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "KZKit/KZSystemInfo.h"

namespace kz {

namespace {
constexpr const char* kThemeNotification = "AppleInterfaceThemeChangedNotification";
constexpr const char* kEffectiveAppearance = "effectiveAppearance";

const char kSystemHandlerKey = 0;
const char kSystemObserverKey = 0;
const char kAppHandlerKey = 0;
const char kAppObserverKey = 0;
const char kViewHandlerKey = 0;

bool viewExchangeInstalled = false;

// Observes for one responder, which it holds weakly, the system setting or the application's
// appearance, and calls the responder's closure of its kind.
class KZThemeObserver : public mac::NSObject {
    MAC_OBJECT(KZThemeObserver)
public:
    static std::shared_ptr<KZThemeObserver> make(const std::shared_ptr<mac::NSResponder>& owner, bool observeSystem, bool observeApp) {
        auto observer = alloc<KZThemeObserver>();
        observer->owner_ = owner;
        observer->observeSystem_ = observeSystem;
        observer->observeApp_ = observeApp;
        if (observeSystem)
            mac::NSDistributedNotificationCenter::defaultCenter()->addObserver(observer, "systemNotification", std::string(kThemeNotification),
                                                                               mac::ObjectRef());
        if (observeApp)
            mac::NSApplication::shared()->addObserver(observer, kEffectiveAppearance, mac::NSKeyValueObservingOptionNew, &observer->kvoContext_);
        return observer;
    }

    ~KZThemeObserver() override {
        if (observeSystem_) mac::NSDistributedNotificationCenter::defaultCenter()->removeObserver(this);
        if (observeApp_) mac::NSApplication::shared()->removeObserver(this, kEffectiveAppearance);
    }

    static bool isSystemDarkMode() { return SystemIsDarkTheme(); }
    static bool isAppDarkMode() { return AppIsDarkTheme(); }

    void systemNotification() {
        auto owner = owner_.lock();
        if (!observeSystem_ || !owner) return;
        if (auto handler = owner->associated<ThemeHandler>(&kSystemHandlerKey); handler && *handler) (*handler)(owner, isSystemDarkMode());
    }

    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>&, const mac::Dictionary&,
                                void*) override {
        auto owner = owner_.lock();
        if (!observeApp_ || !owner || keyPath != kEffectiveAppearance) return;
        if (auto handler = owner->associated<ThemeHandler>(&kAppHandlerKey); handler && *handler) (*handler)(owner, isAppDarkMode());
    }

private:
    KZThemeObserver() = default;
    std::weak_ptr<mac::NSResponder> owner_;
    bool observeSystem_ = false;
    bool observeApp_ = false;
    int kvoContext_ = 0;
};

MAC_OBJECT_IMPL(KZThemeObserver, mac::NSObject, [](mac::ObjCClass& c) {
    c.addMethod("systemNotification", [](mac::NSObject& self, const mac::Value&) {
        static_cast<KZThemeObserver&>(self).systemNotification();
        return mac::Value();
    });
})

void setHandler(const std::shared_ptr<mac::NSResponder>& responder, ThemeHandler handler, const char& handlerKey, const char& observerKey,
                bool system) {
    if (!responder) return;
    if (!handler) {
        responder->setAssociatedObject(&handlerKey, {});
        responder->setAssociatedObject(&observerKey, {});
        return;
    }
    responder->setAssociatedObject(&handlerKey, std::move(handler));
    if (!responder->associated<std::shared_ptr<KZThemeObserver>>(&observerKey))
        responder->setAssociatedObject(&observerKey, KZThemeObserver::make(responder, system, !system));
}

ThemeHandler handlerOf(const std::shared_ptr<mac::NSResponder>& responder, const char& key) {
    return responder ? responder->associated<ThemeHandler>(&key).value_or(ThemeHandler()) : ThemeHandler();
}

void installViewExchange() {
    if (viewExchangeInstalled) return;
    mac::ObjCClass& view = mac::NSView::classObject();
    const char* replacement = "themeChange_viewDidChangeEffectiveAppearance";
    if (!view.respondsTo(replacement)) {
        view.addMethod(replacement, [replacement](mac::NSObject& self, const mac::Value& argument) {
            mac::Value result = self.performSelector(replacement, argument);  // NSView's own, after the exchange
            auto me = std::static_pointer_cast<mac::NSView>(self.shared_from_this());
            if (auto handler = me->associated<ViewThemeHandler>(&kViewHandlerKey); handler && *handler) (*handler)(me, isDark(me));
            return result;
        });
    }
    if (view.respondsTo("viewDidChangeEffectiveAppearance") && view.respondsTo(replacement)) {
        view.exchangeImplementations("viewDidChangeEffectiveAppearance", replacement);
        viewExchangeInstalled = true;
    }
}
}  // namespace

void setSystemThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder, ThemeHandler handler) {
    setHandler(responder, std::move(handler), kSystemHandlerKey, kSystemObserverKey, true);
}

ThemeHandler systemThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder) { return handlerOf(responder, kSystemHandlerKey); }

void setAppThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder, ThemeHandler handler) {
    setHandler(responder, std::move(handler), kAppHandlerKey, kAppObserverKey, false);
}

ThemeHandler appThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder) { return handlerOf(responder, kAppHandlerKey); }

bool isDark(const std::shared_ptr<mac::NSView>& view) {
    if (!view) return false;
    auto match = view->effectiveAppearance()->bestMatchFromAppearancesWithNames({mac::NSAppearanceNameAqua, mac::NSAppearanceNameDarkAqua});
    return match == mac::NSAppearanceNameDarkAqua;
}

void setThemeChangedHandler(const std::shared_ptr<mac::NSView>& view, ViewThemeHandler handler) {
    if (!view) return;
    if (handler) {
        auto call = handler;
        view->setAssociatedObject(&kViewHandlerKey, std::move(handler));
        call(view, isDark(view));
    } else {
        view->setAssociatedObject(&kViewHandlerKey, {});
    }
    installViewExchange();
}

ViewThemeHandler themeChangedHandler(const std::shared_ptr<mac::NSView>& view) {
    return view ? view->associated<ViewThemeHandler>(&kViewHandlerKey).value_or(ViewThemeHandler()) : ViewThemeHandler();
}

}  // namespace kz
