#include "ObjC/NSObject.h"

#include <algorithm>
#include <cstdio>

namespace mac {

ObjCClass& NSObject::classObject() {
    static ObjCClass& record = registerClass("NSObject", nullptr, {});
    return record;
}

NSObject::~NSObject() = default;

std::string NSObject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + objcClass().name() + ": " + address + ">";
}

Value NSObject::performSelector(const SEL& selector, const Value& argument) {
    auto imp = objcClass().implementation(selector);
    return imp ? (*imp)(*this, argument) : Value();
}

void NSObject::setAssociatedObject(const void* key, std::any value) {
    std::any old;  // released outside the lock: its destructor may touch this object
    {
        std::lock_guard lock(associatedMutex_);
        auto it = associated_.find(key);
        if (it != associated_.end()) {
            old = std::move(it->second);
            associated_.erase(it);
        }
        if (value.has_value()) associated_.emplace(key, std::move(value));
    }
}

std::any NSObject::associatedObject(const void* key) {
    std::lock_guard lock(associatedMutex_);
    auto it = associated_.find(key);
    return it == associated_.end() ? std::any() : it->second;
}

Value NSObject::valueForKey(const std::string& key) const {
    const ObjCClass::Ivar* ivar = objcClass().findIvar(key);
    return ivar && ivar->get ? ivar->get(*this) : Value();
}

bool NSObject::setValueForKey(const Value& value, const std::string& key) {
    const ObjCClass::Ivar* ivar = objcClass().findIvar(key);
    if (!ivar || !ivar->set) return false;
    changeValueForKey(key, [&] { ivar->set(*this, value); });
    return true;
}

void NSObject::addObserver(const std::shared_ptr<NSObject>& observer, const std::string& keyPath, std::uint64_t options,
                           void* context) {
    if (!observer) return;
    std::lock_guard lock(kvoMutex_);
    observations_.push_back({observer, observer.get(), keyPath, options, context});
}

bool NSObject::removeObserver(const NSObject* observer, const std::string& keyPath) {
    std::lock_guard lock(kvoMutex_);
    // Like macOS, one call removes the most recent matching registration.
    for (auto it = observations_.rbegin(); it != observations_.rend(); ++it) {
        if (it->identity == observer && it->keyPath == keyPath) {
            observations_.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

void NSObject::observeValueForKeyPath(const std::optional<std::string>&, const std::shared_ptr<NSObject>&, const Dictionary&,
                                      void*) {}

namespace {
// The elements of a list value at the indexes (those past its end are left out).
Value elementsAt(const Value& list, const std::vector<std::size_t>& indexes) {
    Array picked;
    if (const Array* elements = list.array())
        for (auto i : indexes)
            if (i < elements->size()) picked.push_back((*elements)[i]);
    return picked;
}
}  // namespace

void NSObject::willChangeValueForKey(const std::string& key) {
    std::lock_guard lock(kvoMutex_);
    bool observed = std::any_of(observations_.begin(), observations_.end(), [&](const Observation& o) { return o.keyPath == key; });
    if (observed) pending_[key].push_back({NSKeyValueChangeSetting, {}, valueForKey(key)});
}

void NSObject::willChangeValuesAtIndexes(std::int64_t kind, const std::vector<std::size_t>& indexes, const std::string& key) {
    std::lock_guard lock(kvoMutex_);
    bool observed = std::any_of(observations_.begin(), observations_.end(), [&](const Observation& o) { return o.keyPath == key; });
    if (!observed) return;
    Value old = kind == NSKeyValueChangeInsertion ? Value() : elementsAt(valueForKey(key), indexes);
    pending_[key].push_back({kind, indexes, std::move(old)});
}

void NSObject::didChangeValueForKey(const std::string& key) { didChange(key, NSKeyValueChangeSetting); }

void NSObject::didChangeValuesAtIndexes(std::int64_t kind, const std::vector<std::size_t>&, const std::string& key) { didChange(key, kind); }

void NSObject::didChange(const std::string& key, std::int64_t kind) {
    std::vector<Observation> targets;
    PendingChange announced;
    {
        std::lock_guard lock(kvoMutex_);
        auto pending = pending_.find(key);
        if (pending == pending_.end() || pending->second.back().kind != kind) return;
        announced = std::move(pending->second.back());
        pending->second.pop_back();
        if (pending->second.empty()) pending_.erase(pending);
        for (const auto& o : observations_)
            if (o.keyPath == key) targets.push_back(o);
    }
    Value newValue = valueForKey(key);
    if (kind != NSKeyValueChangeSetting) newValue = kind == NSKeyValueChangeRemoval ? Value() : elementsAt(newValue, announced.indexes);
    Array indexes;
    for (auto i : announced.indexes) indexes.push_back(static_cast<std::uint64_t>(i));
    std::shared_ptr<NSObject> me;
    try {
        me = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        // Still under construction: nobody can be observing yet.
        return;
    }
    for (const auto& o : targets) {
        auto observer = o.observer.lock();
        if (!observer) continue;
        Dictionary change{{NSKeyValueChangeKindKey, kind}};
        if (kind != NSKeyValueChangeSetting) change.set(NSKeyValueChangeIndexesKey, indexes);
        if ((o.options & NSKeyValueObservingOptionNew) && kind != NSKeyValueChangeRemoval) change.set(NSKeyValueChangeNewKey, newValue);
        if ((o.options & NSKeyValueObservingOptionOld) && kind != NSKeyValueChangeInsertion) change.set(NSKeyValueChangeOldKey, announced.old);
        observer->observeValueForKeyPath(key, me, change, o.context);
    }
}

}  // namespace mac
