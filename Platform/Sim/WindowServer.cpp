#include "Sim/WindowServer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mac::sim {

namespace {
// The first key, and the room left between neighbours: a key between two others is their middle.
constexpr std::uint64_t kFirstKey = std::uint64_t(1) << 62;
constexpr std::uint64_t kKeyGap = std::uint64_t(1) << 20;

// What an added or changed window may hold: a finite frame of no negative size, an opacity from 0 to 1.
void sanitize(Window& w, const Window* before) {
    if (!w.frame.isFinite()) w.frame = before ? before->frame : CGRect{};
    w.frame.size = {std::max(0.0, w.frame.size.width), std::max(0.0, w.frame.size.height)};
    if (before) w.alpha = std::isfinite(w.alpha) ? std::clamp(w.alpha, 0.0, 1.0) : before->alpha;
}
}  // namespace

void WindowServer::reset() {
    Order gone;
    std::lock_guard lock(mutex_);
    gone.swap(order_);
    byNumber_.clear();
    byOwner_.clear();
    levelFronts_.clear();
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

WindowServer::Place WindowServer::find(std::uint32_t number) const {
    auto it = byNumber_.find(number);
    return it == byNumber_.end() ? order_.end() : it->second;
}

std::vector<WindowServer::Place> WindowServer::owned(std::int32_t ownerPid) const {
    auto it = byOwner_.find(ownerPid);
    if (it == byOwner_.end()) return {};
    std::vector<Place> places = it->second;
    std::sort(places.begin(), places.end(), [](Place a, Place b) { return a->key < b->key; });
    return places;
}

WindowServer::Place WindowServer::frontOf(std::int64_t level) const {
    // Levels run from the highest down: a level without windows begins where the next lower one does.
    auto it = levelFronts_.lower_bound(level);
    return it == levelFronts_.end() ? order_.end() : it->second;
}

WindowServer::Place WindowServer::endOf(std::int64_t level) const {
    auto it = levelFronts_.upper_bound(level);
    return it == levelFronts_.end() ? order_.end() : it->second;
}

void WindowServer::unlink(Place place) {
    auto front = levelFronts_.find(place->window->level);
    if (front == levelFronts_.end() || front->second != place) return;
    auto next = std::next(place);
    if (next != order_.end() && next->window->level == place->window->level)
        front->second = next;
    else
        levelFronts_.erase(front);
}

void WindowServer::link(Place place, Place before) {
    std::int64_t level = place->window->level;
    bool front = !levelFronts_.contains(level) || frontOf(level) == before;
    if (place != before) order_.splice(before, order_, place);
    if (front) levelFronts_[level] = place;
    giveKey(place);
}

void WindowServer::giveKey(Place place) {
    // When the neighbours leave no room, every window gets a key afresh: once in many moves.
    std::optional<std::uint64_t> previous, next;
    if (place != order_.begin()) previous = std::prev(place)->key;
    if (std::next(place) != order_.end()) next = std::next(place)->key;
    if (!previous && !next) {
        place->key = kFirstKey;
    } else if (!previous) {
        if (*next <= kKeyGap) return renumber();
        place->key = *next - kKeyGap;
    } else if (!next) {
        if (*previous >= std::numeric_limits<std::uint64_t>::max() - kKeyGap) return renumber();
        place->key = *previous + kKeyGap;
    } else {
        if (*next - *previous < 2) return renumber();
        place->key = *previous + (*next - *previous) / 2;
    }
}

void WindowServer::renumber() {
    std::uint64_t key = kFirstKey;
    for (auto& entry : order_) entry.key = key += kKeyGap;
}

void WindowServer::forget(Place place) {
    unlink(place);
    byNumber_.erase(place->window->number);
    auto owner = byOwner_.find(place->window->ownerPid);
    if (owner != byOwner_.end()) {
        std::erase(owner->second, place);
        if (owner->second.empty()) byOwner_.erase(owner);
    }
    order_.erase(place);
}

std::uint32_t WindowServer::addWindow(Window window) {
    mutate([&] {
        if (window.number == 0 || byNumber_.contains(window.number)) window.number = nextNumber_;
        nextNumber_ = std::max(nextNumber_, window.number + 1);
        sanitize(window, nullptr);
        Entry entry;
        entry.window = std::make_shared<const Window>(window);
        auto place = order_.insert(order_.end(), std::move(entry));
        byNumber_.emplace(window.number, place);
        byOwner_[window.ownerPid].push_back(place);
        link(place, frontOf(window.level));
        return true;
    });
    return window.number;
}

bool WindowServer::removeWindow(std::uint32_t number) {
    return mutate([&] {
        auto place = find(number);
        if (place == order_.end()) return false;
        forget(place);
        return true;
    });
}

void WindowServer::removeWindowsOf(std::int32_t ownerPid) {
    mutate([&] {
        auto places = owned(ownerPid);
        for (auto place : places) forget(place);
        return !places.empty();
    });
}

std::vector<WindowRef> WindowServer::windows() const {
    std::lock_guard lock(mutex_);
    std::vector<WindowRef> all;
    all.reserve(byNumber_.size());
    for (const auto& e : order_) all.push_back(e.window);
    return all;
}

std::vector<WindowRef> WindowServer::windows(std::int32_t ownerPid) const {
    std::lock_guard lock(mutex_);
    std::vector<WindowRef> windows;
    for (auto place : owned(ownerPid)) windows.push_back(place->window);
    return windows;
}

WindowRef WindowServer::window(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto place = find(number);
    return place == order_.end() ? nullptr : place->window;
}

bool WindowServer::update(std::uint32_t number, const std::function<void(Window&)>& change) {
    return mutate([&] {
        auto place = find(number);
        if (place == order_.end()) return false;
        const WindowRef before = place->window;
        Window w = *before;
        change(w);
        w.number = before->number;
        sanitize(w, before.get());
        if (w.ownerPid != before->ownerPid) {
            std::erase(byOwner_[before->ownerPid], place);
            if (byOwner_[before->ownerPid].empty()) byOwner_.erase(before->ownerPid);
            byOwner_[w.ownerPid].push_back(place);
        }
        bool relevel = w.level != before->level;
        if (relevel) unlink(place);
        place->window = std::make_shared<const Window>(std::move(w));
        if (relevel) link(place, frontOf(place->window->level));
        return true;
    });
}

bool WindowServer::orderFront(std::uint32_t number) {
    return mutate([&] {
        auto place = find(number);
        if (place == order_.end()) return false;
        unlink(place);
        link(place, frontOf(place->window->level));
        return true;
    });
}

bool WindowServer::orderBack(std::uint32_t number) {
    return mutate([&] {
        auto place = find(number);
        if (place == order_.end()) return false;
        unlink(place);
        link(place, endOf(place->window->level));
        return true;
    });
}

void WindowServer::orderFrontOwner(std::int32_t ownerPid) {
    mutate([&] {
        auto places = owned(ownerPid);
        // Already in front: each of its windows is the first of its level or follows another of them.
        bool inFront = true;
        for (std::size_t i = 0; i < places.size() && inFront; ++i) {
            auto level = places[i]->window->level;
            inFront = levelFronts_.at(level) == places[i] ||
                      (i > 0 && std::prev(places[i]) == places[i - 1] && places[i - 1]->window->level == level);
        }
        if (inFront) return false;
        // From the back: the window in front of the others goes in front last.
        for (auto it = places.rbegin(); it != places.rend(); ++it) {
            unlink(*it);
            link(*it, frontOf((*it)->window->level));
        }
        return true;
    });
}

bool WindowServer::orderRelative(std::uint32_t number, bool above, std::uint32_t relativeTo) {
    return mutate([&] {
        auto place = find(number), other = find(relativeTo);
        if (place == order_.end() || number == relativeTo || other == order_.end()) return false;
        unlink(place);
        if (place->window->level != other->window->level) {
            Window moved = *place->window;
            moved.level = other->window->level;
            place->window = std::make_shared<const Window>(std::move(moved));
        }
        link(place, above ? other : std::next(other));
        return true;
    });
}

PictureRef WindowServer::image(std::uint32_t number, double scale) const {
    WindowRef w;
    {
        std::lock_guard lock(mutex_);
        auto it = find(number);
        if (it == order_.end()) return nullptr;
        if (it->rendered) return it->rendered;
        w = it->window;
    }
    double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    return MakePicture(w->source, w->title, PixelsFor(w->frame.size.width * s), PixelsFor(w->frame.size.height * s), s);
}

BitmapRef WindowServer::picture(std::uint32_t number) const {
    auto described = image(number);
    return described ? described->bitmap() : nullptr;
}

bool WindowServer::setPicture(std::uint32_t number, BitmapRef picture) {
    auto rendered = Picture::ofPixels(std::move(picture));
    std::lock_guard lock(mutex_);
    auto it = find(number);
    if (it == order_.end()) return false;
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
    for (const auto& e : order_) {
        const Window& w = *e.window;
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
    if (it == order_.end()) return false;
    const CGPoint& origin = it->window->frame.origin;
    drag_ = Drag{number, {grab.x - origin.x, grab.y - origin.y}};
    return true;
}

bool WindowServer::dragWindowTo(CGPoint pointer) {
    std::uint32_t moved = 0;
    bool changed = mutate([&] {
        if (!drag_) return false;
        auto it = find(drag_->number);
        if (it == order_.end()) {
            drag_.reset();
            return false;
        }
        CGPoint origin{pointer.x - drag_->grabInWindow.x, pointer.y - drag_->grabInWindow.y};
        if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || origin == it->window->frame.origin) return false;
        Window dragged = *it->window;
        dragged.frame.origin = origin;
        it->window = std::make_shared<const Window>(std::move(dragged));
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
