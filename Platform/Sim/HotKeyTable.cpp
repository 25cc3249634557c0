#include "Sim/HotKeyTable.h"

#include <algorithm>

#include "Sim/Machine.h"

namespace mac::sim {

HotKeyTable& HotKeyTable::shared() {
    static HotKeyTable* table = new HotKeyTable();
    return *table;
}

HotKeyTable::HotKeyTable() { Machine::shared().addResetHandler([this] { reset(); }); }

void HotKeyTable::reset() {
    std::lock_guard lock(mutex_);
    taken_.clear();
    registrations_.clear();
    installFailure_ = 0;
    suspendedBy_.clear();
}

void HotKeyTable::suspendSymbolicHotKeys(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    suspendedBy_.insert(pid);
}

void HotKeyTable::resumeSymbolicHotKeys(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (auto it = suspendedBy_.find(pid); it != suspendedBy_.end()) suspendedBy_.erase(it);
}

void HotKeyTable::addTaken(TakenHotKey taken) {
    taken.modifierFlags &= kModifierMask;
    std::lock_guard lock(mutex_);
    taken_.push_back(std::move(taken));
}

std::vector<TakenHotKey> HotKeyTable::taken() const {
    std::lock_guard lock(mutex_);
    return taken_;
}

std::uint64_t HotKeyTable::addRegistration(std::int32_t ownerPid, std::uint16_t keyCode, std::uint64_t modifierFlags) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = nextId_++;
    registrations_.push_back({id, ownerPid, keyCode, modifierFlags & kModifierMask});
    return id;
}

bool HotKeyTable::removeRegistration(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return std::erase_if(registrations_, [&](const HotKeyRegistration& r) { return r.id == id; }) > 0;
}

std::vector<HotKeyRegistration> HotKeyTable::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

std::vector<HotKeyRegistration> HotKeyTable::registrations(std::int32_t ownerPid) const {
    std::vector<HotKeyRegistration> own;
    std::lock_guard lock(mutex_);
    std::copy_if(registrations_.begin(), registrations_.end(), std::back_inserter(own),
                 [&](const HotKeyRegistration& r) { return r.ownerPid == ownerPid; });
    return own;
}

std::optional<std::string> HotKeyTable::holder(std::uint16_t keyCode, std::uint64_t modifierFlags, std::int32_t exceptPid) const {
    std::uint64_t modifiers = modifierFlags & kModifierMask;
    auto frontmost = Machine::shared().frontmostProcess();  // before our own lock
    std::lock_guard lock(mutex_);
    bool symbolicSuspended = frontmost && suspendedBy_.count(*frontmost) > 0;
    for (const auto& t : taken_)
        if (t.enabled && t.keyCode == keyCode && t.modifierFlags == modifiers && !(symbolicSuspended && t.owner == "system")) return t.owner;
    for (const auto& r : registrations_)
        if (r.ownerPid != exceptPid && r.keyCode == keyCode && r.modifierFlags == modifiers) return "pid " + std::to_string(r.ownerPid);
    return std::nullopt;
}

std::int32_t HotKeyTable::handlerInstallFailure() const {
    std::lock_guard lock(mutex_);
    return installFailure_;
}

void HotKeyTable::setHandlerInstallFailure(std::int32_t status) {
    std::lock_guard lock(mutex_);
    installFailure_ = status;
}

}  // namespace mac::sim
