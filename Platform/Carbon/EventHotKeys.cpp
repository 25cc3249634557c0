/*
 * Registers Carbon hot keys in the machine's shared HotKeyTable and turns key events into pressed
 * and released hot-key events. A registration converts Carbon modifier bits to AppKit flags and
 * may be refused by an OS-version rule or another holder. If accepted, it is kept both in the
 * table and in this process's HotKeyRegistry. RouteHotKeyEvent matches a key-down against this
 * process's registrations and records the matches under the key code. The matching key-up then
 * releases exactly those registrations.
 */
#include "Carbon/EventHotKeys.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "Carbon/Events.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Machine.h"

namespace mac {

struct OpaqueEventHotKeyRef {
    std::uint64_t registration;  // the machine's id of it
    std::uint16_t keyCode;
    std::uint64_t modifierFlags;  // AppKit's bits
    EventHotKeyID hotKeyID;
    EventTargetRef target;
};

namespace {
constexpr std::uint64_t kAppKitShift = 0x20000, kAppKitControl = 0x40000, kAppKitOption = 0x80000, kAppKitCommand = 0x100000;
constexpr std::uint16_t kSpaceKeyCode = 49;

// Carbon bits other than the four are dropped: cmdKey|shiftKey (0x300) becomes 0x100000|0x20000 =
// 0x120000.
std::uint64_t modifierFlagsOf(std::uint32_t carbonModifiers) {
    std::uint64_t flags = 0;
    if (carbonModifiers & shiftKey) flags |= kAppKitShift;
    if (carbonModifiers & controlKey) flags |= kAppKitControl;
    if (carbonModifiers & optionKey) flags |= kAppKitOption;
    if (carbonModifiers & cmdKey) flags |= kAppKitCommand;
    return flags;
}

// Example: on 15.2, Option-A (flags 0x80000) is refused, while Option-Space and Command-Option-A
// are not. From 15.3 on, nothing is refused.
bool refusedOptionHotKey(std::uint16_t keyCode, std::uint64_t flags) {
    auto os = sim::Machine::shared().osVersion();
    bool refusingRelease = os.atLeast(15, 0) && !os.atLeast(15, 3);
    return refusingRelease && keyCode != kSpaceKeyCode && (flags == kAppKitOption || flags == (kAppKitOption | kAppKitShift));
}

// With no current process, pid 0 stands for this process in the ownership checks.
std::int32_t thisProcess() { return sim::Machine::shared().currentProcess().value_or(0); }

// This process's hot keys, in registration order, and the keys whose press a hot key consumed, so
// that their release goes the same way. A machine reset forgets them: a new launch.
class HotKeyRegistry {
public:
    static HotKeyRegistry& shared() {
        static HotKeyRegistry* registry = new HotKeyRegistry();
        return *registry;
    }
    void add(const EventHotKeyRef& ref) {
        std::lock_guard lock(mutex_);
        refs_.push_back(ref);
    }
    bool remove(const EventHotKeyRef& ref) {
        std::lock_guard lock(mutex_);
        return std::erase(refs_, ref) > 0;
    }
    std::vector<EventHotKeyRef> matching(std::uint16_t keyCode, std::uint64_t modifierFlags) const {
        std::vector<EventHotKeyRef> found;
        std::lock_guard lock(mutex_);
        for (const auto& ref : refs_)
            if (ref->keyCode == keyCode && ref->modifierFlags == modifierFlags) found.push_back(ref);
        return found;
    }
    // Replaces any earlier entry for the key, so auto-repeats keep a single entry.
    void pressed(std::uint16_t keyCode, std::vector<EventHotKeyRef> refs) {
        std::lock_guard lock(mutex_);
        held_[keyCode] = std::move(refs);
    }
    // The hot keys whose press this key-up ends; absent when no hot key took the press.
    std::optional<std::vector<EventHotKeyRef>> released(std::uint16_t keyCode) {
        std::lock_guard lock(mutex_);
        auto it = held_.find(keyCode);
        if (it == held_.end()) return std::nullopt;
        // Erasing the entry means a second key-up for the same key finds nothing and is not
        // consumed.
        auto refs = std::move(it->second);
        held_.erase(it);
        return refs;
    }

private:
    HotKeyRegistry() {
        // The reset clears registrations and pending presses together, so no release is sent after
        // a reset.
        sim::Machine::shared().addResetHandler([this] {
            std::lock_guard lock(mutex_);
            refs_.clear();
            held_.clear();
        });
    }
    mutable std::mutex mutex_;
    std::vector<EventHotKeyRef> refs_;
    std::map<std::uint16_t, std::vector<EventHotKeyRef>> held_;
};

// Each registration gets its own stack event, which is valid only during the synchronous
// SendEventToEventTarget. The handlers' statuses are ignored.
void send(const std::vector<EventHotKeyRef>& refs, EventKind kind) {
    for (const auto& ref : refs) {
        OpaqueEventRef event{kEventClassKeyboard, kind, ref->hotKeyID};
        SendEventToEventTarget(&event, ref->target);
    }
}
}  // namespace

OSStatus RegisterEventHotKey(std::uint32_t hotKeyCode, std::uint32_t hotKeyModifiers, EventHotKeyID hotKeyID, EventTargetRef target,
                             std::uint32_t, EventHotKeyRef* outRef) {
    // Key codes above 16 bits are refused before the narrowing cast below.
    if (!target || !outRef || hotKeyCode > 0xffff) return paramErr;
    auto keyCode = static_cast<std::uint16_t>(hotKeyCode);
    std::uint64_t flags = modifierFlagsOf(hotKeyModifiers);
    // The version rule is checked before ownership, so a refused Option combination answers
    // eventInternalErr even when another program holds it.
    if (refusedOptionHotKey(keyCode, flags)) return eventInternalErr;
    auto& table = sim::HotKeyTable::shared();
    std::int32_t self = thisProcess();
    if (table.holder(keyCode, flags, self)) return eventHotKeyExistsErr;
    // The table's registration id is kept so that unregistering removes exactly this entry from
    // the table.
    auto ref = std::make_shared<OpaqueEventHotKeyRef>(OpaqueEventHotKeyRef{table.addRegistration(self, keyCode, flags), keyCode, flags, hotKeyID, target});
    HotKeyRegistry::shared().add(ref);
    *outRef = ref;
    return noErr;
}

OSStatus UnregisterEventHotKey(const EventHotKeyRef& hotKey) {
    // The registry removal comes first, so a second unregister fails with eventHotKeyInvalidErr
    // without touching the table again.
    if (!hotKey || !HotKeyRegistry::shared().remove(hotKey)) return eventHotKeyInvalidErr;
    sim::HotKeyTable::shared().removeRegistration(hotKey->registration);
    return noErr;
}

bool RouteHotKeyEvent(const sim::InputEvent& event) {
    auto& registry = HotKeyRegistry::shared();
    // A key-up is matched by key code alone against the recorded press, so it is consumed even
    // when the modifiers changed after the key-down.
    if (event.type == sim::InputEvent::Type::keyUp) {
        auto refs = registry.released(event.keyCode);
        if (!refs) return false;
        send(*refs, kEventHotKeyReleased);
        return true;
    }
    if (event.type != sim::InputEvent::Type::keyDown) return false;
    // Bits outside HotKeyTable::kModifierMask are dropped before the exact comparison with the
    // registered flags.
    std::uint64_t flags = event.modifierFlags & sim::HotKeyTable::kModifierMask;
    auto own = registry.matching(event.keyCode, flags);
    // Consumed when this process has a match or another program holds the combination. In the
    // second case `own` is empty, so the press records no registrations and its key-up is consumed
    // silently.
    if (own.empty() && !sim::HotKeyTable::shared().holder(event.keyCode, flags, thisProcess())) return false;
    registry.pressed(event.keyCode, own);
    // An auto-repeat still refreshes the held entry but sends nothing.
    if (!event.isARepeat) send(own, kEventHotKeyPressed);
    return true;
}

}  // namespace mac
