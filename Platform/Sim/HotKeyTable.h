#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace mac::sim {

// A key combination that another program holds: one of the system's symbolic hot keys (owner
// "system"; a disabled one holds nothing) or another application's hot key (owner its bundle
// identifier). Modifiers are AppKit's bits, of which only Shift, Control, Option and Command count.
struct TakenHotKey {
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    std::string owner = "system";
    bool enabled = true;
};

// A hot key a process of this machine registered.
struct HotKeyRegistration {
    std::uint64_t id = 0;
    std::int32_t ownerPid = 0;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;  // the four modifiers only
};

// The system's table of global hot keys: what others hold, and what this machine's processes have
// registered. A reset empties it. Safe from any thread.
class HotKeyTable {
public:
    static HotKeyTable& shared();

    // Shift, Control, Option and Command: the bits a hot key is matched on.
    static constexpr std::uint64_t kModifierMask = 0x1e0000;

    void addTaken(TakenHotKey taken);
    std::vector<TakenHotKey> taken() const;

    std::uint64_t addRegistration(std::int32_t ownerPid, std::uint16_t keyCode, std::uint64_t modifierFlags);
    bool removeRegistration(std::uint64_t id);
    // In registration order.
    std::vector<HotKeyRegistration> registrations() const;
    std::vector<HotKeyRegistration> registrations(std::int32_t ownerPid) const;

    // Who holds the combination apart from the process `exceptPid`: the owner of an enabled taken
    // entry, or "pid <n>" for another process's registration; absent when nobody does.
    std::optional<std::string> holder(std::uint16_t keyCode, std::uint64_t modifierFlags, std::int32_t exceptPid) const;

    // A process that suspended the system's hot keys (Carbon's symbolic hot-key mode, counted per
    // process) gets their presses while it is frontmost: the system's entries then hold nothing.
    void suspendSymbolicHotKeys(std::int32_t pid);
    void resumeSymbolicHotKeys(std::int32_t pid);

    // A status the next event-handler installs answer with instead of succeeding (0: none), for
    // tests of a process that cannot hear its hot keys.
    std::int32_t handlerInstallFailure() const;
    void setHandlerInstallFailure(std::int32_t status);

private:
    HotKeyTable();
    void reset();

    mutable std::mutex mutex_;
    std::vector<TakenHotKey> taken_;
    std::vector<HotKeyRegistration> registrations_;
    std::uint64_t nextId_ = 1;
    std::int32_t installFailure_ = 0;
    std::multiset<std::int32_t> suspendedBy_;
};

}  // namespace mac::sim
