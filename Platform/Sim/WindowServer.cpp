#include "Sim/WindowServer.h"

#include <algorithm>
#include <cmath>

namespace mac::sim {

namespace {
bool finite(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) && std::isfinite(r.size.height);
}
}  // namespace

void WindowServer::reset() {
    std::vector<Entry> gone;
    std::lock_guard lock(mutex_);
    gone.swap(entries_);
    pointer_ = {};
    activeSpace_ = 1;
    drag_.reset();
}

void WindowServer::setChangeHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    changeHandler_ = std::move(handler);
}

bool WindowServer::mutate(const std::function<bool()>& change) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!change()) return false;
        handler = changeHandler_;
    }
    if (handler) handler();
    return true;
}

std::vector<WindowServer::Entry>::iterator WindowServer::find(std::uint32_t number) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window.number == number; });
}

std::vector<WindowServer::Entry>::const_iterator WindowServer::find(std::uint32_t number) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window.number == number; });
}

void WindowServer::sortByLevel() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.window.level > b.window.level; });
}

std::uint32_t WindowServer::addWindow(Window window) {
    mutate([&] {
        if (window.number == 0 || find(window.number) != entries_.end()) window.number = nextNumber_;
        nextNumber_ = std::max(nextNumber_, window.number + 1);
        if (!finite(window.frame)) window.frame = CGRect{};
        window.frame.size = {std::max(0.0, window.frame.size.width), std::max(0.0, window.frame.size.height)};
        entries_.insert(entries_.begin(), Entry{window, nullptr});
        sortByLevel();
        return true;
    });
    return window.number;
}

bool WindowServer::removeWindow(std::uint32_t number) {
    return mutate([&] {
        auto it = find(number);
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    });
}

void WindowServer::removeWindowsOf(std::int32_t ownerPid) {
    mutate([&] { return std::erase_if(entries_, [&](const Entry& e) { return e.window.ownerPid == ownerPid; }) > 0; });
}

std::vector<Window> WindowServer::windows() const {
    std::lock_guard lock(mutex_);
    std::vector<Window> all;
    for (const auto& e : entries_) all.push_back(e.window);
    return all;
}

std::vector<Window> WindowServer::windows(std::int32_t ownerPid) const {
    std::lock_guard lock(mutex_);
    std::vector<Window> owned;
    for (const auto& e : entries_)
        if (e.window.ownerPid == ownerPid) owned.push_back(e.window);
    return owned;
}

std::optional<Window> WindowServer::window(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto it = find(number);
    if (it == entries_.end()) return std::nullopt;
    return it->window;
}

bool WindowServer::update(std::uint32_t number, const std::function<void(Window&)>& change) {
    return mutate([&] {
        auto it = find(number);
        if (it == entries_.end()) return false;
        Window before = it->window;
        change(it->window);
        Window& w = it->window;
        w.number = before.number;
        if (!finite(w.frame)) w.frame = before.frame;
        w.frame.size = {std::max(0.0, w.frame.size.width), std::max(0.0, w.frame.size.height)};
        w.alpha = std::isfinite(w.alpha) ? std::clamp(w.alpha, 0.0, 1.0) : before.alpha;
        if (w.level != before.level) {
            Entry moved = *it;
            entries_.erase(it);
            entries_.insert(entries_.begin(), moved);
            sortByLevel();
        }
        return true;
    });
}

bool WindowServer::orderFront(std::uint32_t number) {
    return mutate([&] {
        auto it = find(number);
        if (it == entries_.end()) return false;
        Entry moved = *it;
        entries_.erase(it);
        entries_.insert(entries_.begin(), moved);
        sortByLevel();
        return true;
    });
}

bool WindowServer::orderBack(std::uint32_t number) {
    return mutate([&] {
        auto it = find(number);
        if (it == entries_.end()) return false;
        Entry moved = *it;
        entries_.erase(it);
        entries_.push_back(moved);
        sortByLevel();
        return true;
    });
}

void WindowServer::orderFrontOwner(std::int32_t ownerPid) {
    mutate([&] {
        auto before = entries_;
        std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window.ownerPid == ownerPid; });
        sortByLevel();
        return !std::equal(before.begin(), before.end(), entries_.begin(), entries_.end(),
                           [](const Entry& a, const Entry& b) { return a.window.number == b.window.number; });
    });
}

bool WindowServer::orderRelative(std::uint32_t number, bool above, std::uint32_t relativeTo) {
    return mutate([&] {
        auto it = find(number);
        if (it == entries_.end() || number == relativeTo || find(relativeTo) == entries_.end()) return false;
        Entry moved = *it;
        entries_.erase(it);
        auto other = find(relativeTo);
        moved.window.level = other->window.level;
        entries_.insert(above ? other : other + 1, moved);
        return true;
    });
}

PictureRef WindowServer::image(std::uint32_t number, double scale) const {
    Window w;
    {
        std::lock_guard lock(mutex_);
        auto it = find(number);
        if (it == entries_.end()) return nullptr;
        if (it->rendered) return it->rendered;
        w = it->window;
    }
    double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    return MakePicture(w.source, w.title, PixelsFor(w.frame.size.width * s), PixelsFor(w.frame.size.height * s), s);
}

BitmapRef WindowServer::picture(std::uint32_t number) const {
    auto described = image(number);
    return described ? described->bitmap() : nullptr;
}

bool WindowServer::setPicture(std::uint32_t number, BitmapRef picture) {
    auto rendered = Picture::ofPixels(std::move(picture));
    std::lock_guard lock(mutex_);
    auto it = find(number);
    if (it == entries_.end()) return false;
    it->rendered = std::move(rendered);
    return true;
}

CGPoint WindowServer::pointerLocation() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void WindowServer::setPointerLocation(CGPoint point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    std::lock_guard lock(mutex_);
    pointer_ = point;
}

std::optional<std::uint32_t> WindowServer::windowAt(CGPoint point) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
        const Window& w = e.window;
        if (!w.onScreen || w.minimized || w.space != activeSpace_) continue;
        CGRect f = w.frame;
        bool inside = point.x >= f.origin.x && point.x < f.origin.x + f.size.width && point.y >= f.origin.y && point.y < f.origin.y + f.size.height;
        if (!inside) continue;
        if (w.ignoresMouseEvents) continue;  // clicks fall through to what lies behind
        return w.number;
    }
    return std::nullopt;
}

std::uint64_t WindowServer::activeSpace() const {
    std::lock_guard lock(mutex_);
    return activeSpace_;
}

void WindowServer::setActiveSpace(std::uint64_t space) {
    mutate([&] {
        bool differs = activeSpace_ != space;
        activeSpace_ = space;
        return differs;
    });
}

bool WindowServer::beginWindowDrag(std::uint32_t number, CGPoint grab) {
    std::lock_guard lock(mutex_);
    auto it = find(number);
    if (it == entries_.end()) return false;
    const CGPoint& origin = it->window.frame.origin;
    drag_ = Drag{number, {grab.x - origin.x, grab.y - origin.y}};
    return true;
}

bool WindowServer::dragWindowTo(CGPoint pointer) {
    std::uint32_t moved = 0;
    bool changed = mutate([&] {
        if (!drag_) return false;
        auto it = find(drag_->number);
        if (it == entries_.end()) {
            drag_.reset();
            return false;
        }
        CGPoint origin{pointer.x - drag_->grabInWindow.x, pointer.y - drag_->grabInWindow.y};
        if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || origin == it->window.frame.origin) return false;
        it->window.frame.origin = origin;
        moved = drag_->number;
        return true;
    });
    if (!changed) return false;
    std::function<void(std::uint32_t)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = dragHandler_;
    }
    if (handler) handler(moved);
    return true;
}

void WindowServer::endWindowDrag() {
    std::lock_guard lock(mutex_);
    drag_.reset();
}

std::optional<std::uint32_t> WindowServer::draggedWindow() const {
    std::lock_guard lock(mutex_);
    return drag_ ? std::optional<std::uint32_t>(drag_->number) : std::nullopt;
}

void WindowServer::setDragHandler(std::function<void(std::uint32_t number)> handler) {
    std::lock_guard lock(mutex_);
    dragHandler_ = std::move(handler);
}

}  // namespace mac::sim
