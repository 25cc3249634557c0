/*
 * Keeps one snapshot of the machine: the frontmost process, the processes in order with their
 * hidden state and first focusable window, and the window records front to back. On each window,
 * space or process event it takes a new snapshot, compares it with the last and posts the
 * differences. The snapshot is read with the notifier's mutex released, then compared and stored
 * under the mutex. The live observers of each affected pid are collected under it too, and posting
 * happens only after it is released. Observers are held weakly and swept as they expire, and a
 * machine reset clears both snapshot and observers.
 */
#include "ApplicationServices/AXNotifier.h"

#include <algorithm>

#include "ApplicationServices/AXObserver.h"
#include "ApplicationServices/AXWindowList.h"
#include "Sim/Machine.h"

namespace mac {

namespace {
using Kind = AXUIElement::Kind;

AXUIElementRef windowElement(std::int32_t pid, std::uint32_t number) { return AXUIElement::make(Kind::window, pid, number); }
AXUIElementRef appElement(std::int32_t pid) { return AXUIElementCreateApplication(pid); }
}  // namespace

AXNotifier& AXNotifier::shared() {
    static AXNotifier* notifier = new AXNotifier();
    return *notifier;
}

AXNotifier::AXNotifier() {
    auto& machine = sim::Machine::shared();
    // Wiring: it follows every machine; a reset starts it over on an empty one.
    machine.addResetHandler([this] {
        std::lock_guard lock(mutex_);
        last_ = Snapshot{};
        looking_ = false;
        observers_.clear();
        observerCount_ = 0;
    });
    machine.addSystemObserver(
        [this](sim::Machine::SystemEvent event) {
            // Only these two system events lead to a new snapshot; any other is ignored.
            if (event == sim::Machine::SystemEvent::windowsChanged || event == sim::Machine::SystemEvent::activeSpaceDidChange) changed();
        },
        true);
    // Any process event, whatever its name, leads to a new snapshot.
    machine.addProcessObserver([this](const std::string&, const sim::ProcessRef&) { changed(); }, true);
}

void AXNotifier::add(const std::shared_ptr<AXObserver>& observer) {
    bool first;
    {
        std::lock_guard lock(mutex_);
        first = !looking_;
    }
    // What the observer hears is what changes from now on. Read before the lock is taken, so the
    // lock never waits on the machine's.
    std::optional<Snapshot> now;
    if (first) now = take();
    std::lock_guard lock(mutex_);
    // Another thread may have started looking while the lock was free; if so, its baseline stands
    // and this snapshot is dropped.
    if (now && !looking_) {
        last_ = std::move(*now);
        looking_ = true;
    }
    observers_[observer->pid()].push_back(observer);
    // Gone observers are dropped once their number has doubled: each add costs the same on average.
    if (++observerCount_ < sweepAt_) return;
    observerCount_ = 0;
    for (auto it = observers_.begin(); it != observers_.end();) {
        std::erase_if(it->second, [](const auto& o) { return o.expired(); });
        observerCount_ += it->second.size();
        it = it->second.empty() ? observers_.erase(it) : std::next(it);
    }
    sweepAt_ = std::max<std::size_t>(64, observerCount_ * 2);
}

// Stops at the first application that has a live observer. Only the applications passed before it,
// all of whose observers had gone, are erased, and their entries leave the count.
bool AXNotifier::observing() {
    for (auto it = observers_.begin(); it != observers_.end();) {
        for (const auto& o : it->second)
            if (!o.expired()) return true;
        observerCount_ -= it->second.size();
        it = observers_.erase(it);
    }
    return false;
}

AXNotifier::Snapshot AXNotifier::take() {
    auto& machine = sim::Machine::shared();
    Snapshot s;
    s.frontmost = machine.frontmostProcess();
    auto processes = machine.processes();
    s.order.reserve(processes.size());
    for (const auto& p : processes) {
        s.order.push_back(p->pid);
        s.apps[p->pid] = AppState{p->hidden, std::nullopt};
    }
    // One pass, front to back: each application's first listed window that is not minimised has the focus.
    std::uint64_t space = machine.windowServer().activeSpace();
    s.windows = machine.windows();
    s.byNumber.reserve(s.windows.size());
    for (const auto& w : s.windows) {
        s.byNumber.emplace(w->number, w.get());
        auto app = s.apps.find(w->ownerPid);
        // The !focused test keeps only the first match; a window whose owner is not among the
        // processes is skipped.
        if (app != s.apps.end() && !app->second.focused && !w->minimized && ax::isListed(*w, space)) app->second.focused = w->number;
    }
    return s;
}

std::vector<AXNotifier::Notice> AXNotifier::differences(const Snapshot& before, const Snapshot& after) {
    std::vector<Notice> notices;
    auto find = [](const Snapshot& s, std::uint32_t number) -> const sim::Window* {
        auto it = s.byNumber.find(number);
        return it == s.byNumber.end() ? nullptr : it->second;
    };
    for (const auto& w : after.windows)
        if (!find(before, w->number)) notices.push_back({w->ownerPid, windowElement(w->ownerPid, w->number), kAXWindowCreatedNotification});
    if (before.frontmost != after.frontmost) {
        if (before.frontmost) notices.push_back({*before.frontmost, appElement(*before.frontmost), kAXApplicationDeactivatedNotification});
        if (after.frontmost) notices.push_back({*after.frontmost, appElement(*after.frontmost), kAXApplicationActivatedNotification});
    }
    // Applications that appear only in after have no earlier state and get no focus notice; those
    // gone from after are not visited.
    for (std::int32_t pid : after.order) {
        auto old = before.apps.find(pid);
        if (old == before.apps.end() || old->second.focused == after.apps.at(pid).focused) continue;
        auto focused = after.apps.at(pid).focused;
        auto element = focused ? windowElement(pid, *focused) : appElement(pid);
        notices.push_back({pid, element, kAXMainWindowChangedNotification});
        notices.push_back({pid, element, kAXFocusedWindowChangedNotification});
    }
    for (std::int32_t pid : after.order) {
        auto old = before.apps.find(pid);
        bool hidden = after.apps.at(pid).hidden;
        if (old != before.apps.end() && old->second.hidden != hidden)
            notices.push_back({pid, appElement(pid), hidden ? kAXApplicationHiddenNotification : kAXApplicationShownNotification});
    }
    for (const auto& w : after.windows) {
        const sim::Window* old = find(before, w->number);
        // The same record: the window has not changed since.
        if (!old || old == w.get()) continue;
        std::int32_t pid = w->ownerPid;
        auto element = windowElement(pid, w->number);
        // A window whose origin and size both change gets moved, then resized, with the windows
        // taken front to back.
        if (!(old->frame.origin == w->frame.origin)) notices.push_back({pid, element, kAXWindowMovedNotification});
        if (!(old->frame.size == w->frame.size)) notices.push_back({pid, element, kAXWindowResizedNotification});
        if (old->title != w->title) notices.push_back({pid, element, kAXTitleChangedNotification});
        if (old->minimized != w->minimized)
            notices.push_back({pid, element, w->minimized ? kAXWindowMiniaturizedNotification : kAXWindowDeminiaturizedNotification});
    }
    for (const auto& w : before.windows)
        if (!find(after, w->number)) notices.push_back({w->ownerPid, windowElement(w->ownerPid, w->number), kAXUIElementDestroyedNotification});
    return notices;
}

void AXNotifier::changed() {
    {
        std::lock_guard lock(mutex_);
        if (!observing()) {
            // Nobody hears of this change: the next observer starts from what holds then.
            last_ = Snapshot{};
            looking_ = false;
            return;
        }
    }
    // The machine is read before the lock is taken, so the lock never waits on the machine's.
    Snapshot now = take();
    std::vector<Notice> notices;
    std::unordered_map<std::int32_t, std::vector<std::shared_ptr<AXObserver>>> observers;
    {
        std::lock_guard lock(mutex_);
        // While not looking, the first snapshot only sets the baseline and posts nothing.
        if (looking_) notices = differences(last_, now);
        last_ = std::move(now);
        looking_ = true;
        for (const auto& notice : notices) {
            // Each pid's live observers are gathered once, however many notices it has; a pid with
            // none gets an empty list.
            if (observers.contains(notice.pid)) continue;
            auto& alive = observers[notice.pid];
            if (auto it = observers_.find(notice.pid); it != observers_.end())
                for (const auto& weak : it->second)
                    if (auto o = weak.lock()) alive.push_back(o);
        }
    }
    // Posting runs outside the lock, so AXObserver::post, which takes the observer's own mutex and
    // signals its source, never runs while this mutex is held.
    for (const auto& notice : notices)
        for (const auto& observer : observers[notice.pid]) observer->post(notice.element, notice.name);
}

}  // namespace mac
