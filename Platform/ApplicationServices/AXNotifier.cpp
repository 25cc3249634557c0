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

AXNotifier::AXNotifier() : last_(take()) {
    auto& machine = sim::Machine::shared();
    // Wiring: it follows every machine; a reset starts it over on an empty one.
    machine.addResetHandler([this] {
        std::lock_guard lock(mutex_);
        last_ = Snapshot{};
        observers_.clear();
    });
    machine.addSystemObserver(
        [this](sim::Machine::SystemEvent event) {
            if (event == sim::Machine::SystemEvent::windowsChanged || event == sim::Machine::SystemEvent::activeSpaceDidChange) changed();
        },
        true);
    machine.addProcessObserver([this](const std::string&, const sim::Process&) { changed(); }, true);
}

void AXNotifier::add(const std::shared_ptr<AXObserver>& observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [](const auto& o) { return o.expired(); });
    observers_.push_back(observer);
}

AXNotifier::Snapshot AXNotifier::take() {
    auto& machine = sim::Machine::shared();
    Snapshot s;
    s.frontmost = machine.frontmostProcess();
    for (const auto& p : machine.processes()) {
        s.order.push_back(p.pid);
        s.apps[p.pid] = AppState{p.hidden, ax::focusedWindow(p.pid)};
    }
    for (const auto& w : machine.windows()) s.windows.push_back(WindowState{w.number, w.ownerPid, w.title, w.frame, w.minimized});
    return s;
}

std::vector<AXNotifier::Notice> AXNotifier::differences(const Snapshot& before, const Snapshot& after) {
    std::vector<Notice> notices;
    auto find = [](const Snapshot& s, std::uint32_t number) {
        auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](const WindowState& w) { return w.number == number; });
        return it == s.windows.end() ? nullptr : &*it;
    };
    for (const auto& w : after.windows)
        if (!find(before, w.number)) notices.push_back({w.pid, windowElement(w.pid, w.number), kAXWindowCreatedNotification});
    if (before.frontmost != after.frontmost) {
        if (before.frontmost) notices.push_back({*before.frontmost, appElement(*before.frontmost), kAXApplicationDeactivatedNotification});
        if (after.frontmost) notices.push_back({*after.frontmost, appElement(*after.frontmost), kAXApplicationActivatedNotification});
    }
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
        const WindowState* old = find(before, w.number);
        if (!old) continue;
        auto element = windowElement(w.pid, w.number);
        if (!(old->frame.origin == w.frame.origin)) notices.push_back({w.pid, element, kAXWindowMovedNotification});
        if (!(old->frame.size == w.frame.size)) notices.push_back({w.pid, element, kAXWindowResizedNotification});
        if (old->title != w.title) notices.push_back({w.pid, element, kAXTitleChangedNotification});
        if (old->minimized != w.minimized)
            notices.push_back({w.pid, element, w.minimized ? kAXWindowMiniaturizedNotification : kAXWindowDeminiaturizedNotification});
    }
    for (const auto& w : before.windows)
        if (!find(after, w.number)) notices.push_back({w.pid, windowElement(w.pid, w.number), kAXUIElementDestroyedNotification});
    return notices;
}

void AXNotifier::changed() {
    // The machine is read before the lock is taken, so the lock never waits on the machine's.
    Snapshot now = take();
    std::vector<Notice> notices;
    std::vector<std::shared_ptr<AXObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : observers_)
            if (auto o = weak.lock()) observers.push_back(o);
        if (!observers.empty()) notices = differences(last_, now);
        last_ = std::move(now);
    }
    for (const auto& notice : notices)
        for (const auto& observer : observers)
            if (observer->pid() == notice.pid) observer->post(notice.element, notice.name);
}

}  // namespace mac
