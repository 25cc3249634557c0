#include "Main/AppManager/DisplayManager.h"

#include <algorithm>
#include <string_view>

#include "AppKit/NSEvent.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSNotificationCenter.h"
#include "KZCFNotificationCenter.h"
#include "KZKit/ModifierFlags.h"
#include "KZKit/NSObject+KZEventMonitor.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZKit/String+KZ.h"
#include "KZLog.h"
#include "KZPermission/KZPermissionManager.h"
#include "KZShortcutManager.h"
#include "Main/AppManager/AppManager.h"
#include "Main/AppManager/SwitchReport.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"
#include "Main/Display/model/ListBuilding.h"
#include "Main/NotificationNames.h"
#include "ObjC/SharedInstance.h"

namespace zorvo {

MAC_OBJECT_IMPL(DisplayManager, NSObject)

namespace {
constexpr const char* kRunningApplicationsKeyPath = "runningApplications";
constexpr const char* kPreferencesBundleIdentifier = "cn.mirelon.Zorvo.Preferences";
constexpr const char* kToolBundleIdentifier = "cn.mirelon.ZorvoTool";
constexpr const char* kWebContentBundleIdentifier = "com.apple.WebKit.WebContent";
constexpr const char* kSafariBundleIdentifier = "com.apple.Safari";
constexpr std::uint64_t kMouseDownMask = mac::NSEventMaskFromType(mac::NSEventTypeLeftMouseDown) | mac::NSEventMaskFromType(mac::NSEventTypeRightMouseDown);
constexpr std::uint64_t kFlagsChangedMask = mac::NSEventMaskFromType(mac::NSEventTypeFlagsChanged);

std::shared_ptr<Config> currentConfig() { return AppManager::shared()->config(); }

std::optional<std::string> bundleIdentifierOf(const std::shared_ptr<ApplicationModel>& model) {
    return model && model->runningApp() ? model->runningApp()->bundleIdentifier() : std::nullopt;
}

std::string nameOf(const mac::NSRunningApplication& app) { return app.localizedName().value_or(""); }

// The components of the path that name an application bundle: a name such as "Foo.apple.app"
// holds the text ".app" twice and is one bundle all the same.
std::size_t bundleComponents(const std::string& path) {
    std::size_t count = 0;
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view component(path.data() + start, end - start);
        if (component.size() > 4 && component.ends_with(".app")) ++count;
        start = end + 1;
    }
    return count;
}
}  // namespace

std::shared_ptr<DisplayManager> DisplayManager::shared() {
    static const mac::SharedInstance<DisplayManager> instance([] { return alloc<DisplayManager>(); });
    return instance.get();
}

// The other registrations belong to shared objects that go away with the controller on a reset.
DisplayManager::~DisplayManager() { kz::removeAllMonitors(*this); }

const std::vector<std::string>& DisplayManager::allowedSystemBundleIdentifiers() {
    static const std::vector<std::string> identifiers{"com.apple.finder",
                                                      "com.apple.installer",
                                                      "com.apple.helpviewer",
                                                      "com.apple.BluetoothSetupAssistant",
                                                      "com.apple.PairedDevices",
                                                      "com.apple.tips",
                                                      "com.apple.print.add",
                                                      "com.apple.CertificateAssistant",
                                                      "com.apple.AVB-Audio-Configuration",
                                                      "com.apple.displaycalibrator"};
    return identifiers;
}

const std::string& DisplayManager::permissionTutorialLink() {
    static const std::string link = "https://zorvo.mirelon.cn/help/permissions";
    return link;
}

std::shared_ptr<DisplayModel> DisplayManager::defaultDisplayModel() const {
    return currentConfig()->defaultSelectWindowType() != 0 ? previousDisplayModel_ : currentDisplayModel_;
}

void DisplayManager::start() {
    auto self = this->self<DisplayManager>();
    std::weak_ptr<DisplayManager> weak = self;
    mac::NSWorkspace::shared()->addObserver(self, kRunningApplicationsKeyPath, mac::NSKeyValueObservingOptionNew | mac::NSKeyValueObservingOptionOld,
                                            nullptr);
    loadRunningApps();
    registerHotKey();
    kz::addGlobalEventMonitor(*this, kMouseDownMask, [weak](const mac::NSEventRef&) {
        if (auto manager = weak.lock()) manager->onGlobalMouseDown();
    });
    kz::addEventMonitor(*this, kFlagsChangedMask, [weak](const mac::NSEventRef& event) {
        if (auto manager = weak.lock()) manager->onFlagsChanged(event);
        return event;
    });
    registerNotifications();
}

void DisplayManager::stop() {
    auto self = this->self<DisplayManager>();
    mac::NSWorkspace::shared()->removeObserver(this, kRunningApplicationsKeyPath);
    kz::removeAllNotifications(self);
    kz::removeAllWorkspaceNotifications(self);
    kz::removeAllMonitors(*this);
    kz::KZCFNotificationCenter::shared()->removeObserver(self, std::nullopt);
    kz::KZShortcutManager::shared()->unregisterAllShortcuts();
    kz::removeAllMonitors(*this);
    hideAndActivate();
    untrackAll();
    hotKeyInForce_ = nullptr;
}

void DisplayManager::untrackAll() {
    appArr_.clear();
    trackedIdentifiers_.clear();
}

void DisplayManager::registerHotKey() {
    auto shortcuts = kz::KZShortcutManager::shared();
    shortcuts->unregisterAllShortcuts();
    auto hotKey = currentConfig()->allWindowHotKey();
    hotKeyInForce_ = hotKey;
    if (!hotKey) {
        SwitchReport::hotKeyRegistered(hotKey, false);
        return;
    }
    // The action keeps the controller. Its result is only reported: a refused hot key leaves the
    // tool without one.
    auto self = this->self<DisplayManager>();
    bool registered = shortcuts->registerShortcut(hotKey, [self, hotKey] {
        SwitchReport::hotKeyPressed(hotKey);
        self->showFromHotKey();
    });
    SwitchReport::hotKeyRegistered(hotKey, registered, !registered && shortcuts->waitingHotKeys().count(hotKey) > 0);
}

void DisplayManager::loadRunningApps() {
    // A model of an application still running stays, with the focus times that order the next
    // switch; the models of applications gone go, and the running ones without a model get one.
    auto running = mac::NSWorkspace::shared()->runningApplications();
    std::unordered_set<std::int32_t> runningPids;
    for (const auto& app : running) runningPids.insert(app->processIdentifier());
    auto isRunning = [&](const std::shared_ptr<mac::NSRunningApplication>& app) {
        return app && !app->isTerminated() && runningPids.contains(app->processIdentifier());
    };
    std::erase_if(appArr_, [&](const std::shared_ptr<ApplicationModel>& model) { return !isRunning(model->runningApp()); });
    trackedIdentifiers_.clear();
    std::unordered_set<std::int32_t> modelled;
    for (const auto& model : appArr_) {
        modelled.insert(model->runningApp()->processIdentifier());
        if (auto identifier = bundleIdentifierOf(model)) trackedIdentifiers_.insert(*identifier);
    }
    for (const auto& app : running)
        if (!modelled.contains(app->processIdentifier())) addRunningApp(app);
}

std::optional<std::string> DisplayManager::trackingRefusal(const mac::NSRunningApplication& app) const {
    auto bundleIdentifier = app.bundleIdentifier();
    if (!bundleIdentifier) return "it has no bundle identifier";
    auto url = app.bundleURL();
    std::string path = url ? url->path() : "";
    if (path.empty()) return "it has no bundle path";
    const auto& allowed = allowedSystemBundleIdentifiers();
    if (path.find("/Applications") == std::string::npos && !path.starts_with("/Volumes") &&
        std::find(allowed.begin(), allowed.end(), *bundleIdentifier) == allowed.end()) {
        KZLOG(kz::KZLogStyle::default_(), "忽略 不在 /Applications 内的 app：" + nameOf(app));
        return "it lies outside /Applications and /Volumes (" + path + ")";
    }
    if (*bundleIdentifier == kPreferencesBundleIdentifier) return "it is the preferences application";
    if (*bundleIdentifier == kToolBundleIdentifier) return "it is this tool";
    if (bundleComponents(path) >= 2) {
        KZLOG(kz::KZLogStyle::default_(), "忽略App内部的app： " + nameOf(app) + " -> " + *bundleIdentifier);
        return "it lies inside another application's bundle (" + path + ")";
    }
    if (app.activationPolicy() == mac::NSApplicationActivationPolicyProhibited || app.isTerminated()) {
        KZLOG(kz::KZLogStyle::default_(), "忽略 app：" + nameOf(app));
        return app.isTerminated() ? "it has terminated" : "its activation policy is prohibited (a background process)";
    }
    if (trackedIdentifiers_.contains(*bundleIdentifier)) return "an instance with this bundle identifier is tracked already";
    return std::nullopt;
}

bool DisplayManager::addRunningApp(const std::shared_ptr<mac::NSRunningApplication>& app) {
    if (!app) return false;
    if (auto refusal = trackingRefusal(*app)) {
        SwitchReport::appNotTracked(*app, *refusal);
        return false;
    }
    auto model = ApplicationModel::make(app);
    std::weak_ptr<DisplayManager> weak = weakSelf<DisplayManager>();
    model->setNotificationHandler([weak](const std::shared_ptr<ApplicationModel>&, ApplicationNotificationType type) {
        auto manager = weak.lock();
        if (manager && type == ApplicationNotificationType::other && manager->isShowing()) manager->show(true);
    });
    appArr_.push_back(model);
    trackedIdentifiers_.insert(*app->bundleIdentifier());
    KZLOG(kz::KZLogStyle::default_(), "✅ 添加app: " + app->localizedName().value_or("unknown"));
    SwitchReport::appTracked(*app);
    return true;
}

bool DisplayManager::removeRunningApp(const std::shared_ptr<mac::NSRunningApplication>& app) {
    if (!app) return false;
    auto bundleIdentifier = app->bundleIdentifier();
    auto before = appArr_.size();
    std::erase_if(appArr_, [&](const std::shared_ptr<ApplicationModel>& model) { return bundleIdentifierOf(model) == bundleIdentifier; });
    if (appArr_.size() == before) return false;
    if (bundleIdentifier) trackedIdentifiers_.erase(*bundleIdentifier);
    KZLOG(kz::KZLogStyle::default_(), "❌ 移除app " + bundleIdentifier.value_or(""));
    SwitchReport::appDropped(*app);
    if (isShowing_) show(true);
    return true;
}

void DisplayManager::observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<mac::NSObject>& object,
                                            const mac::Dictionary& change, void* context) {
    if (keyPath != kRunningApplicationsKeyPath) {
        NSObject::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    onRunningApplicationsChanged(change);
}

void DisplayManager::onRunningApplicationsChanged(const mac::Dictionary& change) {
    if (change.contains(mac::NSKeyValueChangeOldKey)) {
        // Every model is compared with the list as it is now, not with the applications removed:
        // a model stays while any usable application with its identifier runs.
        std::unordered_set<std::string> running;
        bool runningWithout = false;  // a usable application without an identifier runs
        for (const auto& app : mac::NSWorkspace::shared()->runningApplications()) {
            if (app->activationPolicy() == mac::NSApplicationActivationPolicyProhibited) continue;
            if (auto identifier = app->bundleIdentifier())
                running.insert(std::move(*identifier));
            else
                runningWithout = true;
        }
        auto models = appArr_;
        for (const auto& model : models) {
            auto bundleIdentifier = bundleIdentifierOf(model);
            if (bundleIdentifier ? running.contains(*bundleIdentifier) : runningWithout) continue;
            const auto& app = model->runningApp();
            KZLOG(kz::KZLogStyle::default_(),
                  "关闭了 " + (app ? nameOf(*app) : std::string()) + " App -> " + bundleIdentifier.value_or(""));
            if (app) removeRunningApp(app);
        }
    }
    const mac::Value& added = change[mac::NSKeyValueChangeNewKey];
    if (const mac::Array* list = added.array()) {
        for (const auto& item : *list) {
            auto app = item.objectAs<mac::NSRunningApplication>();
            if (!app) continue;
            auto bundleIdentifier = app->bundleIdentifier();
            KZLOG(kz::KZLogStyle::default_(), "打开了 " + nameOf(*app) + " App -> " + bundleIdentifier.value_or(""));
            addRunningApp(app);
            if (bundleIdentifier == kWebContentBundleIdentifier) {
                auto safari = std::find_if(appArr_.begin(), appArr_.end(),
                                           [](const auto& model) { return bundleIdentifierOf(model) == kSafariBundleIdentifier; });
                if (safari != appArr_.end()) (*safari)->getWindows();
            }
        }
    }
}

void DisplayManager::registerNotifications() {
    auto self = this->self<DisplayManager>();
    std::weak_ptr<DisplayManager> weak = self;
    kz::addNotification(self, NSNotificationNameTerminateApp, [weak](const std::shared_ptr<mac::NSNotification>& notification) {
        if (auto manager = weak.lock()) manager->onTerminateApp(notification);
    });
    kz::addWorkspaceNotification(self, mac::NSWorkspaceActiveSpaceDidChangeNotification, [weak](const auto&) {
        if (auto manager = weak.lock()) manager->onActiveSpaceChanged();
    });
    kz::addNotification(self, mac::NSApplicationDidChangeScreenParametersNotification, [weak](const auto&) {
        if (auto manager = weak.lock()) manager->rebuildScreenPanels();
    });
}

void DisplayManager::onTerminateApp(const std::shared_ptr<mac::NSNotification>& notification) {
    const auto& userInfo = notification->userInfo();
    auto app = userInfo ? (*userInfo)[kRunningAppKey].objectAs<mac::NSRunningApplication>() : nullptr;
    if (!app) return;
    removeRunningApp(app);
    if (isShowing_) show(true);
}

void DisplayManager::onActiveSpaceChanged() {
    auto models = appArr_;
    for (const auto& model : models) model->getWindows();
}

void DisplayManager::onGlobalMouseDown() {
    auto front = mac::NSWorkspace::shared()->frontmostApplication();
    auto bundleIdentifier = front ? front->bundleIdentifier() : std::nullopt;
    if (bundleIdentifier == kZorvoMainAppBundleIdentifier || bundleIdentifier == kToolBundleIdentifier) return;
    if (isShowing_) SwitchReport::closingBecause("a click into another application");
    hideAndActivate();
}

void DisplayManager::onFlagsChanged(const mac::NSEventRef& event) {
    // The hot key that opened the switcher, not one the settings hold but nobody registered yet.
    const auto& hotKey = hotKeyInForce_;
    if (!hotKey) return;
    if (kz::ModifierFlagsEqual(event->modifierFlags(), hotKey->modifierFlags())) return;
    if (isShowing_) SwitchReport::closingBecause("the hot key's modifiers changed");
    hideAndActivate();
}

bool DisplayManager::hotKeyModifiersHeld() const {
    const auto& hotKey = hotKeyInForce_;
    if (!hotKey || (hotKey->modifierFlags() & kz::MODIFIER_MASK) == 0) return true;
    return kz::ModifierFlagsEqual(mac::NSEvent::currentModifierFlags(), hotKey->modifierFlags());
}

void DisplayManager::showFromHotKey() {
    show(false);
    // The action runs on the main queue after the press; a release handled before it found the
    // switcher down. A switch whose keys are already up ends at once, as that release would have
    // ended it.
    if (isShowing_ && !hotKeyModifiersHeld()) {
        SwitchReport::closingBecause("the hot key's modifiers were released before the switcher opened");
        hideAndActivate();
    }
}

bool DisplayManager::checkPermissions() {
    using kz::KZPermissionAuthType;
    auto permissions = kz::KZPermissionManager::shared();
    if (permissions->checkPermissionAuth({KZPermissionAuthType::accessibility, KZPermissionAuthType::screenCapture})) return true;
    permissions->setTutorialLink(permissionTutorialLink());
    permissions->setQuitHandler(&AppManager::permissionWindowQuit);
    auto self = this->self<DisplayManager>();
    permissions->setSkipHandler([self] {
        self->skipAuth_ = true;
        SwitchReport::permissionsSkipped();
    });
    permissions->setAllAuthPassedHandler([self] {
        SwitchReport::permissionsGranted();
        self->loadRunningApps();
    });
    SwitchReport::permissionsMissing(permissions->getPrivacyAccessibilityIsEnabled(), permissions->getScreenCaptureIsEnabled());
    permissions->showPermissionAuth({kz::KZPermissionModel(KZPermissionAuthType::accessibility, kz::local("Accessibility permission usage instructions")),
                                     kz::KZPermissionModel(KZPermissionAuthType::screenCapture, kz::local("Screen recording permission usage instructions"))});
    return false;
}

DisplayManager::DisplayList DisplayManager::buildDisplayList() {
    ListBuilding::begin();
    auto config = currentConfig();
    DisplayList list;
    auto models = appArr_;
    for (const auto& model : models) {
        auto bundleIdentifier = bundleIdentifierOf(model);
        const auto& blacklist = config->blacklist();
        if (std::any_of(blacklist.begin(), blacklist.end(), [&](const auto& entry) { return entry->bundleId() == bundleIdentifier; })) continue;
        model->getWindows();
        for (const auto& window : model->windows()) list.windows.push_back(DisplayModel::make(window));
        if (config->showNoWindowApp() && model->windows().empty()) list.apps.push_back(DisplayModel::make(model));
    }
    // Newest focus first; never focused last; equal times keep the order found.
    std::stable_sort(list.windows.begin(), list.windows.end(), [](const auto& a, const auto& b) {
        auto ta = a->windowModel()->lastFocusedTimeInterval(), tb = b->windowModel()->lastFocusedTimeInterval();
        return ta && (!tb || *tb < *ta);
    });

    auto n = list.windows.size();
    currentIndex_ = 0;
    if (n == 0) {
        previousDisplayModel_ = currentDisplayModel_ = nextDisplayModel_ = nullptr;
    } else if (n == 1) {
        previousDisplayModel_ = currentDisplayModel_ = nextDisplayModel_ = list.windows[0];
    } else {
        currentDisplayModel_ = list.windows[0];
        previousDisplayModel_ = list.windows[1];
        bool previous = config->defaultSelectWindowType() != 0;
        nextDisplayModel_ = previous ? previousDisplayModel_ : currentDisplayModel_;
        currentIndex_ = previous ? 1 : 0;
    }

    // The index counts the entries as the panels show them, so that the first target and the moves
    // from it name the same entry. A target shown on no panel keeps its place in the list.
    list.panels = panelEntries(list, mac::NSScreen::screens());
    Entries shown;
    for (const auto& panel : list.panels) shown.insert(shown.end(), panel.begin(), panel.end());
    std::optional<std::int64_t> target;
    if (nextDisplayModel_) {
        auto found = std::find(shown.begin(), shown.end(), nextDisplayModel_);
        if (found != shown.end()) currentIndex_ = target.emplace(found - shown.begin());
    }
    SwitchReport::switchList(shown, target, nextDisplayModel_);
    return list;
}

std::vector<DisplayManager::Entries> DisplayManager::panelEntries(const DisplayList& list, const std::vector<std::shared_ptr<mac::NSScreen>>& screens) {
    if (currentConfig()->desktopDisplayStyle() == DesktopDisplayStyle::single) {
        Entries all = list.windows;
        all.insert(all.end(), list.apps.begin(), list.apps.end());
        return {all};
    }
    auto mainScreen = mac::NSScreen::mainScreen();
    // Each window is placed once: a second read of its frame may answer otherwise and put it on
    // two panels, or on none.
    std::vector<std::shared_ptr<mac::NSScreen>> placed;
    placed.reserve(list.windows.size());
    for (const auto& window : list.windows) placed.push_back(window->targetScreen());
    std::vector<Entries> panels;
    for (const auto& screen : screens) {
        Entries entries;
        for (std::size_t i = 0; i < list.windows.size(); ++i)
            if (placed[i] == screen) entries.push_back(list.windows[i]);
        if (screen == mainScreen) entries.insert(entries.end(), list.apps.begin(), list.apps.end());
        panels.push_back(std::move(entries));
    }
    return panels;
}

void DisplayManager::moveSelection(std::int64_t step, bool wrap) { moveSelection(step, wrap, shownEntries()); }

void DisplayManager::moveSelection(std::int64_t step, bool wrap, const std::vector<Entries>& panels) {
    Entries combined;
    std::vector<std::size_t> counts;
    for (const auto& panel : panels) {
        combined.insert(combined.end(), panel.begin(), panel.end());
        counts.push_back(panel.size());
    }
    auto index = movedIndex(currentConfig()->desktopDisplayStyle(), counts, currentIndex_, step, wrap);
    if (!index) return;
    currentIndex_ = *index;
    nextDisplayModel_ = combined[static_cast<std::size_t>(*index)];
    SwitchReport::targetMoved(*index, nextDisplayModel_);
    kz::postNotification(self<DisplayManager>(), NSNotificationNameChangeFocuesWindow);
}

std::optional<std::int64_t> DisplayManager::movedIndex(DesktopDisplayStyle style, const std::vector<std::size_t>& counts, std::int64_t currentIndex,
                                                       std::int64_t step, bool wrap) {
    std::int64_t n = 0;
    for (auto count : counts) n += static_cast<std::int64_t>(count);
    if (n <= 1) return std::nullopt;
    if (wrap) {
        std::int64_t i = currentIndex + step;
        if (i >= n) return 0;
        if (i < 0) return n - 1;
        return i;
    }
    if (style == DesktopDisplayStyle::single) {
        if (step == 0) return std::nullopt;
        std::int64_t h = currentIndex + step;
        std::int64_t row = step < 0 ? -step : step;
        std::int64_t k = (n / row) * row;
        std::int64_t candidate = h >= n ? h - k : h < 0 ? h + k : h;
        if (candidate < 0 || candidate >= n) return std::nullopt;
        return candidate;
    }
    // Panels without entries hold no position: moving up or down passes over them.
    struct Range {
        std::int64_t start, end;
    };
    std::vector<Range> panels;
    std::int64_t start = 0;
    for (auto count : counts) {
        auto end = start + static_cast<std::int64_t>(count);
        if (count > 0) panels.push_back({start, end});
        start = end;
    }
    for (std::size_t p = 0; p < panels.size(); ++p) {
        const auto& panel = panels[p];
        if (currentIndex < panel.start || currentIndex >= panel.end) continue;
        std::int64_t j = currentIndex + step;
        if (j >= panel.end) return p + 1 < panels.size() ? panels[p + 1].start : 0;
        if (j >= panel.start) return j;
        return p > 0 ? panels[p - 1].start : panels.back().start;
    }
    return std::nullopt;
}

}  // namespace zorvo
