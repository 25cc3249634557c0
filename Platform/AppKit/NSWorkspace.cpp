/*
 * Implements the workspace over the simulated machine. Lookups scan the machine's registered
 * bundles, and every launch goes through startBundle, which reuses a running copy unless a new
 * instance is asked for. Opened and revealed URLs are recorded under mutex_. Two machine observers
 * turn events into main-queue work: one is registered at static initialisation and posts system
 * notifications; the other is registered on the first shared() call and runs processChanged.
 * processChanged keeps observed_ in step for key-value observers and then posts the matching
 * application notification.
 */
#include "AppKit/NSWorkspace.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "Dispatch/DispatchQueue.h"
#include "Foundation/MachineBundles.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/ProcessInfo.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace fs = std::filesystem;

namespace mac {

// Registers runningApplications as an ivar read through runningApplicationsValue, so observers
// read observed_ rather than the live process list.
MAC_OBJECT_IMPL(NSWorkspace, NSObject, [](ObjCClass& c) {
    c.addIvar({"runningApplications", [](const NSObject& o) { return Value(static_cast<const NSWorkspace&>(o).runningApplicationsValue()); },
               nullptr});
})

namespace {
constexpr const char* kRunningApplicationsKey = "runningApplications";
// Launch Services' "no application" and "launch failed" statuses.
constexpr std::int64_t kLSApplicationNotFoundErr = -10814;
constexpr std::int64_t kLSLaunchFailedErr = -10810;

// Schemes the simulated system has an application for (browser, mail, settings, store).
const char* const kHandledSchemes[] = {"http", "https", "mailto", "x-apple.systempreferences", "macappstore", "itms-apps"};

// Strings match only when they have the same length and are equal after tolower. Each char is
// passed as unsigned char, which keeps negative values out of tolower. For example, "HTTP" against
// "http" is true, while "http" against "https" fails on size.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A path counts as an application bundle only when it holds Contents/Info.plist.
bool isApplicationBundle(const std::string& path) {
    return NSFileManager::defaultManager()->fileExistsAtPath(path + "/Contents/Info.plist");
}

// Expects bundlePath already normalised. Each process path is normalised before comparing,
// processes without a bundle path are skipped, and the first match in process order wins.
sim::ProcessRef runningCopyOf(const std::string& bundlePath) {
    for (const auto& p : sim::Machine::shared().processes())
        if (!p->bundlePath.empty() && sim::Machine::normalPath(p->bundlePath) == bundlePath) return p;
    return nullptr;
}
}  // namespace

namespace {
// The machine announces system events; the workspace's notification centre posts them on the main queue.
const int kSystemEventPoster = sim::Machine::shared().addSystemObserver(
    [](sim::Machine::SystemEvent event) {
        // Only didWake and activeSpaceDidChange map to a name. Any other event yields nullptr and
        // posts nothing.
        const char* name = event == sim::Machine::SystemEvent::didWake                ? NSWorkspaceDidWakeNotification
                           : event == sim::Machine::SystemEvent::activeSpaceDidChange ? NSWorkspaceActiveSpaceDidChangeNotification
                                                                                      : nullptr;
        // The post is queued on the main queue instead of running on the observer's calling
        // thread.
        if (name) DispatchQueue::main().async([name] { NSNotificationCenter::workspaceCenter()->post(name); });
    },
    true);
}  // namespace

std::shared_ptr<NSWorkspace> NSWorkspace::shared() {
    // Wiring, not state: made once, it follows the processes of every machine, after a reset too.
    [[maybe_unused]] static const int processObserver = sim::Machine::shared().addProcessObserver(
        [](const std::string& change, const sim::ProcessRef& process) {
            // Processes that are not applications produce no workspace change.
            if (!process->isApplication) return;
            // Taken now, so a quit application still reports what it was.
            auto app = NSRunningApplication::forProcess(process);
            // The application is captured now, but the process is dereferenced only when the block
            // runs, so processChanged sees its state at that time.
            DispatchQueue::main().async([change, app, process] { NSWorkspace::shared()->processChanged(change, app, *process); });
        },
        true);
    // observed_ is seeded from the live list at creation, so the first insertion or removal is
    // measured against the applications present then.
    static const SharedInstance<NSWorkspace> instance([] {
        auto w = alloc<NSWorkspace>();
        w->observed_ = w->runningApplications();
        return w;
    });
    return instance.get();
}

void NSWorkspace::processChanged(const std::string& change, const std::shared_ptr<NSRunningApplication>& app, const sim::Process& process) {
    static const std::map<std::string, const char*> kNames = {
        {"launched", NSWorkspaceDidLaunchApplicationNotification},   {"terminated", NSWorkspaceDidTerminateApplicationNotification},
        {"activated", NSWorkspaceDidActivateApplicationNotification}, {"hidden", NSWorkspaceDidHideApplicationNotification},
        {"unhidden", NSWorkspaceDidUnhideApplicationNotification},    {"finishedLaunching", nullptr},
    };
    // Unknown change strings are dropped. "finishedLaunching" is known but maps to nullptr, so it
    // updates the application and posts nothing.
    auto name = kNames.find(change);
    if (name == kNames.end()) return;
    // Only launches and terminations touch observed_, and this happens before the application is
    // updated and before the notification is posted.
    if (change == "launched" || change == "terminated") updateObserved(app, change == "launched");
    app->processChanged(process);
    if (name->second)
        notificationCenter()->post(name->second, self<NSObject>(),
                                   Dictionary{{NSWorkspaceApplicationKey, Value(std::static_pointer_cast<NSObject>(app))}});
}

void NSWorkspace::updateObserved(const std::shared_ptr<NSRunningApplication>& app, bool launched) {
    std::size_t index;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(observed_.begin(), observed_.end(), app);
        // A workspace made after the start already lists it; one made after the quit never did.
        if ((it != observed_.end()) == launched) return;
        // An insertion always goes at the end: with three applications observed, the new one gets
        // index 3. A removal uses the position where the application was found.
        index = launched ? observed_.size() : static_cast<std::size_t>(it - observed_.begin());
    }
    // The lock is released before changeValuesAtIndexes and taken again inside the mutation.
    // Observers reached from it may call runningApplicationsValue, which locks the non-recursive
    // mutex_.
    changeValuesAtIndexes(launched ? NSKeyValueChangeInsertion : NSKeyValueChangeRemoval, {index}, kRunningApplicationsKey, [&] {
        std::lock_guard lock(mutex_);
        if (launched)
            observed_.push_back(app);
        else
            observed_.erase(observed_.begin() + static_cast<std::ptrdiff_t>(index));
    });
}

// Takes a snapshot of observed_ under the lock, boxing each application as an NSObject value for
// the ivar getter.
Array NSWorkspace::runningApplicationsValue() const {
    std::lock_guard lock(mutex_);
    Array list;
    for (const auto& app : observed_) list.push_back(Value(std::static_pointer_cast<NSObject>(app)));
    return list;
}

// Built fresh from the machine on each call, independent of observed_.
std::vector<std::shared_ptr<NSRunningApplication>> NSWorkspace::runningApplications() const {
    std::vector<std::shared_ptr<NSRunningApplication>> apps;
    for (const auto& p : sim::Machine::shared().processes())
        if (p->isApplication) apps.push_back(NSRunningApplication::forProcess(p));
    return apps;
}

std::shared_ptr<NSRunningApplication> NSWorkspace::frontmostApplication() const {
    // With no frontmost process, the result is nullptr.
    auto pid = sim::Machine::shared().frontmostProcess();
    return pid ? NSRunningApplication::runningApplicationWithProcessIdentifier(*pid) : nullptr;
}

std::vector<URL> NSWorkspace::URLsForApplicationsWithBundleIdentifier(const std::string& bundleIdentifier) const {
    std::vector<URL> urls;
    // An empty identifier or a system below 12.0.0 returns an empty list without scanning.
    if (bundleIdentifier.empty() || !ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({12, 0, 0})) return urls;
    for (const auto& path : sim::Machine::shared().registeredBundles()) {
        auto bundle = NSBundle::make(path);
        if (!bundle) continue;  // removed since it was registered
        auto identifier = bundle->bundleIdentifier();
        if (identifier && equalIgnoringCase(*identifier, bundleIdentifier)) urls.push_back(URL::fileURL(path, true));
    }
    return urls;
}

// Unlike the plural form, this has no OS version check. Bundles that NSBundle::make rejects are
// skipped, and the first case-insensitive match is returned.
std::optional<URL> NSWorkspace::URLForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const {
    if (bundleIdentifier.empty()) return std::nullopt;
    for (const auto& path : sim::Machine::shared().registeredBundles()) {
        auto bundle = NSBundle::make(path);
        auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
        if (identifier && equalIgnoringCase(*identifier, bundleIdentifier)) return URL::fileURL(path, true);
    }
    return std::nullopt;
}

std::optional<std::int32_t> NSWorkspace::startBundle(const std::string& bundlePath, const std::vector<std::string>& arguments,
                                                     bool activate, bool newInstance) {
    auto& machine = sim::Machine::shared();
    // The path is normalised once so runningCopyOf compares it against processes the same way.
    std::string path = sim::Machine::normalPath(bundlePath);
    if (!newInstance) {
        // Unless a new instance is wanted, a running copy is reused: it is brought to the front
        // when activate is set, and its pid is returned without launching.
        if (auto running = runningCopyOf(path)) {
            if (activate) machine.setFrontmostProcess(running->pid);
            return running->pid;
        }
    }
    // Callers treat an empty result as a failed start.
    return sim::launchBundle(path, arguments, activate);
}

bool NSWorkspace::launchApplication(const std::string& appName) {
    if (appName.empty()) return false;
    for (const auto& path : sim::Machine::shared().registeredBundles()) {
        std::string file = fs::path(path).filename().string();
        // Bundles are checked in registration order against the normalised full path, the bare
        // file name, or the name plus ".app", so "Mail" matches a bundle ending in Mail.app. The
        // first match decides: if its start fails, the method returns false without trying later
        // bundles.
        if (path == sim::Machine::normalPath(appName) || file == appName || file == appName + ".app")
            return startBundle(path, {}, true, false).has_value();
    }
    return false;
}

bool NSWorkspace::launchAppWithBundleIdentifier(const std::string& bundleIdentifier, std::uint64_t options) {
    auto url = URLForApplicationWithBundleIdentifier(bundleIdentifier);
    if (!url) return false;
    // Activation is the inverse of NSWorkspaceLaunchWithoutActivation. The NewInstance bit is
    // tested as a bool.
    auto pid = startBundle(url->path(), {}, !(options & NSWorkspaceLaunchWithoutActivation), options & NSWorkspaceLaunchNewInstance);
    if (!pid) return false;
    // Hiding is applied after the start, and this includes a reused running copy.
    if (options & NSWorkspaceLaunchAndHide) sim::Machine::shared().setProcessHidden(*pid, true);
    return true;
}

void NSWorkspace::openApplicationAtURL(const URL& applicationURL, const std::shared_ptr<NSWorkspaceOpenConfiguration>& configuration,
                                       OpenApplicationCompletion completion) {
    // A null configuration means activate with no arguments. The values are copied before the
    // queue hop, and self keeps the workspace alive until the block finishes.
    bool activates = configuration ? configuration->activates() : true;
    std::vector<std::string> arguments = configuration ? configuration->arguments() : std::vector<std::string>{};
    auto self = this->self<NSWorkspace>();
    DispatchQueue::global().async([self, applicationURL, activates, arguments, completion] {
        std::shared_ptr<NSRunningApplication> app;
        std::shared_ptr<NSError> error;
        std::string path = applicationURL.isFileURL() ? applicationURL.path() : std::string();
        // Non-file URLs and paths without Info.plist report application-not-found.
        if (path.empty() || !isApplicationBundle(path)) {
            error = NSError::make(NSOSStatusErrorDomain, kLSApplicationNotFoundErr);
        } else if (auto pid = self->startBundle(path, arguments, activates, false)) {
            app = NSRunningApplication::runningApplicationWithProcessIdentifier(*pid);
        }
        // Reports launch failure both for a failed start and for a pid that no longer resolves to
        // a running application.
        if (!app && !error) error = NSError::make(NSOSStatusErrorDomain, kLSLaunchFailedErr);
        // Only successful opens reach the observer, and openedURLs is not updated on this path.
        if (app) self->didOpen(applicationURL);
        if (completion) completion(app, error);
    });
}

bool NSWorkspace::openURL(const URL& url) {
    bool opened = false;
    if (url.isFileURL()) {
        std::string path = url.path();
        if (isApplicationBundle(path))
            opened = startBundle(path, {}, true, false).has_value();
        else
            opened = NSFileManager::defaultManager()->fileExistsAtPath(path);
    } else {
        std::string scheme = url.scheme();
        // Non-file URLs are never looked up on disk. The scheme is compared case-insensitively
        // against kHandledSchemes, so "HTTPS" opens while "ftp" does not.
        opened = std::any_of(std::begin(kHandledSchemes), std::end(kHandledSchemes),
                             [&](const char* handled) { return equalIgnoringCase(scheme, handled); });
    }
    // The URL is recorded under the lock, and the observer is called only after the lock is
    // released.
    if (opened) {
        {
            std::lock_guard lock(mutex_);
            opened_.push_back(url);
        }
        didOpen(url);
    }
    return opened;
}

void NSWorkspace::setOpenObserver(std::function<void(const URL&)> observer) {
    std::lock_guard lock(mutex_);
    openObserver_ = std::move(observer);
}

void NSWorkspace::didOpen(const URL& url) {
    std::function<void(const URL&)> observer;
    {
        std::lock_guard lock(mutex_);
        // The observer is copied under the lock and called outside it, so it can call
        // setOpenObserver or openURL without blocking on mutex_.
        observer = openObserver_;
    }
    if (observer) observer(url);
}

std::vector<URL> NSWorkspace::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void NSWorkspace::activateFileViewerSelectingURLs(const std::vector<URL>& fileURLs) {
    auto files = NSFileManager::defaultManager();
    // fileExistsAtPath runs while mutex_ is held. Non-file and missing URLs are skipped without
    // any report.
    std::lock_guard lock(mutex_);
    for (const auto& url : fileURLs)
        if (url.isFileURL() && files->fileExistsAtPath(url.path())) revealed_.push_back(url);
}

std::vector<URL> NSWorkspace::revealedURLs() const {
    std::lock_guard lock(mutex_);
    return revealed_;
}

}  // namespace mac
