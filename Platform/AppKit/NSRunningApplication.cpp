/*
 * Keeps one NSRunningApplication per process identifier in a shared registry of weak references,
 * so forProcess returns the same live object for a pid and refreshes its last known record.
 * Getters go through state, which reads the machine's live record or, once the process is gone, a
 * copy of the last record marked terminated. Three process flags are exposed to key-value
 * observation through ivars that read the observed_ copy, which processChanged updates inside
 * change notifications. The executable URL and the icon are looked up once and cached under the
 * object's mutex.
 */
#include "AppKit/NSRunningApplication.h"

#include <map>

#include "AppKit/ApplicationIcon.h"
#include "Foundation/NSBundle.h"
#include "Foundation/ProcessInfo.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

namespace {
// The observable keys and the process flags they show.
struct ObservedKey {
    const char* key;
    // A pointer to a bool member of sim::Process, so one table drives the ivars, the constructor's
    // copy and processChanged.
    bool sim::Process::*flag;
};
constexpr ObservedKey kObservedKeys[] = {
    {"finishedLaunching", &sim::Process::finishedLaunching},
    {"hidden", &sim::Process::hidden},
    {"terminated", &sim::Process::terminated},
};
}  // namespace

MAC_OBJECT_IMPL(NSRunningApplication, NSObject, [](ObjCClass& c) {
    // Each ivar reads observedFlag, the copy observers last saw, rather than the live process.
    for (const auto& observed : kObservedKeys)
        c.addIvar({observed.key,
                   [flag = observed.flag](const NSObject& o) { return Value(static_cast<const NSRunningApplication&>(o).observedFlag(flag)); },
                   nullptr});
})

namespace {
struct ApplicationRegistry {
    std::mutex mutex;
    std::map<std::int32_t, std::weak_ptr<NSRunningApplication>> objects;
    std::mutex checkInMutex;
    std::optional<std::int32_t> checkedIn;  // the pid this process took when it checked in
};

std::shared_ptr<ApplicationRegistry> applicationRegistry() {
    static const SharedInstance<ApplicationRegistry> instance([] { return std::make_shared<ApplicationRegistry>(); });
    return instance.get();
}

// What the machine should know about this process, taken from its own bundle.
sim::Process processOfThisApplication() {
    auto bundle = NSBundle::main();
    sim::Process p;
    p.isCurrent = true;
    p.bundleIdentifier = bundle->bundleIdentifier().value_or("");
    p.bundlePath = sim::Machine::shared().macPath(bundle->bundlePath());
    auto info = bundle->infoDictionary().value_or(Dictionary{});
    // The bundle's CFBundleName wins; without it, the process name is used.
    if (auto name = bundle->objectForInfoDictionaryKey("CFBundleName").stringValue())
        p.localizedName = *name;
    else
        p.localizedName = ProcessInfo::processInfo().processName();
    // A bundle marked LSUIElement runs as an accessory; otherwise the policy keeps sim::Process's
    // default.
    if (info["LSUIElement"].boolValue()) p.activationPolicy = NSApplicationActivationPolicyAccessory;
    return p;
}
}  // namespace

std::shared_ptr<NSRunningApplication> NSRunningApplication::currentApplication() {
    auto& machine = sim::Machine::shared();
    // A process the machine already knows as current is answered from its record, without checking
    // in.
    if (auto pid = machine.currentProcess())
        if (auto app = runningApplicationWithProcessIdentifier(*pid)) return app;
    auto registered = applicationRegistry();
    ApplicationRegistry& r = *registered;
    std::int32_t pid;
    {
        // Only once: after this process has quit it stays quit rather than checking in again.
        std::lock_guard lock(r.checkInMutex);
        if (!r.checkedIn) r.checkedIn = machine.addProcess(processOfThisApplication());
        pid = *r.checkedIn;
    }
    // The checked-in pid may have ended since; a fresh record built from the bundle and marked
    // terminated then stands for it.
    if (auto app = runningApplicationWithProcessIdentifier(pid)) return app;
    sim::Process gone = processOfThisApplication();
    gone.pid = pid;
    gone.terminated = true;
    return forProcess(std::make_shared<const sim::Process>(std::move(gone)));
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::runningApplicationWithProcessIdentifier(std::int32_t pid) {
    auto process = sim::Machine::shared().process(pid);
    if (!process || !process->isApplication) return nullptr;
    return forProcess(process);
}

NSRunningApplication::NSRunningApplication(const sim::ProcessRef& process) : pid_(process->pid), last_(process) {
    // Starts observed_ from the process as first seen, so processChanged later announces only real
    // changes.
    for (const auto& observed : kObservedKeys) observed_.*observed.flag = (*process).*observed.flag;
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::forProcess(const sim::ProcessRef& process) {
    auto registered = applicationRegistry();
    ApplicationRegistry& r = *registered;
    std::lock_guard lock(r.mutex);
    // operator[] makes an empty slot for a new pid; an expired weak pointer also falls through to
    // allocating a fresh object.
    auto& slot = r.objects[process->pid];
    if (auto app = slot.lock()) {
        // The per-object lock guards last_, which state also replaces.
        std::lock_guard appLock(app->mutex_);
        app->last_ = process;
        return app;
    }
    auto app = alloc<NSRunningApplication>(process);
    slot = app;
    return app;
}

sim::ProcessRef NSRunningApplication::state() const {
    // Read from the machine before taking the lock, so the machine's lookup runs outside mutex_.
    auto live = sim::Machine::shared().process(pid_);
    std::lock_guard lock(mutex_);
    if (live) {
        last_ = std::move(live);
    } else if (!last_->terminated) {
        auto gone = std::make_shared<sim::Process>(*last_);
        gone->terminated = true;
        last_ = std::move(gone);
    }
    return last_;
}

std::optional<std::string> NSRunningApplication::bundleIdentifier() const {
    auto p = state();
    if (p->bundleIdentifier.empty()) return std::nullopt;
    return p->bundleIdentifier;
}

std::optional<URL> NSRunningApplication::bundleURL() const {
    auto p = state();
    if (p->bundlePath.empty()) return std::nullopt;
    return URL::fileURL(p->bundlePath, true);
}

std::optional<URL> NSRunningApplication::executableURL() const {
    {
        std::lock_guard lock(mutex_);
        // An outer value holding an empty inner one means the lookup found nothing, and it is
        // returned without looking again.
        if (executable_) return *executable_;
    }
    // A process runs the executable it was started from: looked up once, as the icon is, without
    // reading its bundle again on every call (the switcher's permission check asks on each switch).
    auto p = state();
    std::optional<URL> found;
    // A bundle process takes the bundle's executable path and a bare process its own recorded
    // path; with neither, the result is empty.
    if (!p->bundlePath.empty()) {
        if (auto bundle = NSBundle::make(p->bundlePath)) found = URL::fileURL(bundle->executablePath());
    } else if (!p->executablePath.empty()) {
        found = URL::fileURL(p->executablePath);
    }
    std::lock_guard lock(mutex_);
    // Two threads may both do the lookup; the first to store its result wins, and both return that
    // result.
    if (!executable_) executable_ = found;
    return *executable_;
}

NSImageRef NSRunningApplication::icon() const {
    {
        std::lock_guard lock(mutex_);
        if (icon_) return icon_;
    }
    // Looked up once, as Launch Services caches it for the process; outside the lock, since the
    // bundle's lookup takes locks of its own. Of two lookups at once, the first kept wins.
    NSImageRef found = ApplicationIcon(state()->bundlePath);
    std::lock_guard lock(mutex_);
    if (!icon_) icon_ = found;
    return icon_;
}

std::optional<std::string> NSRunningApplication::localizedName() const {
    auto p = state();
    if (p->localizedName.empty()) return std::nullopt;
    return p->localizedName;
}

NSApplicationActivationPolicy NSRunningApplication::activationPolicy() const {
    return static_cast<NSApplicationActivationPolicy>(state()->activationPolicy);
}

bool NSRunningApplication::isFinishedLaunching() const { return state()->finishedLaunching; }
bool NSRunningApplication::isTerminated() const { return state()->terminated; }
bool NSRunningApplication::isHidden() const { return state()->hidden; }

bool NSRunningApplication::isActive() const {
    auto p = state();
    return !p->terminated && sim::Machine::shared().frontmostProcess() == pid_;
}

bool NSRunningApplication::activate(std::uint64_t) {
    if (isTerminated()) return false;
    sim::Machine::shared().setFrontmostProcess(pid_);
    return true;
}

// Short-circuits, so the machine is never asked to end a process already known to be gone.
bool NSRunningApplication::terminate() { return !isTerminated() && sim::Machine::shared().terminateProcess(pid_); }

bool NSRunningApplication::forceTerminate() { return !isTerminated() && sim::Machine::shared().endProcess(pid_); }

bool NSRunningApplication::hide() {
    if (isTerminated()) return false;
    sim::Machine::shared().setProcessHidden(pid_, true);
    return true;
}

bool NSRunningApplication::unhide() {
    if (isTerminated()) return false;
    sim::Machine::shared().setProcessHidden(pid_, false);
    return true;
}

bool NSRunningApplication::observedFlag(bool sim::Process::*flag) const {
    std::lock_guard lock(mutex_);
    return observed_.*flag;
}

void NSRunningApplication::processChanged(const sim::Process& now) {
    for (const auto& observed : kObservedKeys) {
        // Flags that match what observers last saw are skipped, so unchanged values send no
        // notification.
        if (observedFlag(observed.flag) == now.*observed.flag) continue;
        changeValueForKey(observed.key, [&] {
            std::lock_guard lock(mutex_);
            observed_.*observed.flag = now.*observed.flag;
        });
    }
}

std::string NSRunningApplication::description() const {
    auto p = state();
    // Built from state, so a gone process still shows its last identifier and name.
    return "<NSRunningApplication: " + std::to_string(pid_) + " " + p->bundleIdentifier + " " + p->localizedName + ">";
}

}  // namespace mac
