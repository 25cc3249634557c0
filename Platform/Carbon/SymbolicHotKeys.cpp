/*
 * Lists the machine's system-owned hot keys and provides nestable modes that suspend them.
 * CopySymbolicHotKeys takes the table's entries whose owner is "system" and converts their AppKit
 * flags back to Carbon bits. Each push gets a fresh numeric token, recorded with the pushing pid
 * and whether it suspended. Popping a live token resumes for that pid only if its push suspended;
 * unknown or repeated tokens are ignored.
 */
#include "Carbon/SymbolicHotKeys.h"

#include <map>
#include <mutex>

#include "Carbon/Events.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Machine.h"

namespace mac {

namespace {
constexpr std::uint64_t kFlagShift = 0x20000, kFlagControl = 0x40000, kFlagOption = 0x80000, kFlagCommand = 0x100000;

// The inverse of the AppKit mapping: flags 0x180000 (Command-Option) give cmdKey|optionKey, that
// is 0x900.
std::uint32_t carbonModifiers(std::uint64_t flags) {
    std::uint32_t carbon = 0;
    if (flags & kFlagCommand) carbon |= cmdKey;
    if (flags & kFlagShift) carbon |= shiftKey;
    if (flags & kFlagOption) carbon |= optionKey;
    if (flags & kFlagControl) carbon |= controlKey;
    return carbon;
}

// The pushes not yet popped, by token: the process that pushed each and whether it suspended the
// system's hot keys. Tokens are numbers, never dereferenced.
struct ModeTokens {
    std::mutex mutex;
    // Starting at 1 keeps every token non-null, and each push increments it, so tokens do not
    // repeat within a run.
    std::uintptr_t next = 1;
    std::map<std::uintptr_t, std::pair<std::int32_t, bool>> live;
};
ModeTokens& modeTokens() {
    static ModeTokens tokens;
    return tokens;
}
}  // namespace

OSStatus CopySymbolicHotKeys(Value* hotKeys) {
    if (!hotKeys) return paramErr;
    Array list;
    for (const auto& taken : sim::HotKeyTable::shared().taken()) {
        if (taken.owner != "system") continue;
        list.push_back(Dictionary{{kHISymbolicHotKeyCode, static_cast<std::int64_t>(taken.keyCode)},
                                  {kHISymbolicHotKeyModifiers, static_cast<std::int64_t>(carbonModifiers(taken.modifierFlags))},
                                  {kHISymbolicHotKeyEnabled, taken.enabled}});
    }
    *hotKeys = Value(std::move(list));
    return noErr;
}

void* PushSymbolicHotKeyMode(OptionBits options) {
    std::int32_t pid = sim::Machine::shared().currentProcess().value_or(0);
    // Every option value other than kHIHotKeyModeAllEnabled suspends, including unlisted bits.
    bool suspends = options != kHIHotKeyModeAllEnabled;
    if (suspends) sim::HotKeyTable::shared().suspendSymbolicHotKeys(pid);
    auto& tokens = modeTokens();
    std::lock_guard lock(tokens.mutex);
    std::uintptr_t token = tokens.next++;
    tokens.live[token] = {pid, suspends};
    return reinterpret_cast<void*>(token);
}

void PopSymbolicHotKeyMode(void* token) {
    std::pair<std::int32_t, bool> mode;
    {
        auto& tokens = modeTokens();
        std::lock_guard lock(tokens.mutex);
        auto it = tokens.live.find(reinterpret_cast<std::uintptr_t>(token));
        if (it == tokens.live.end()) return;  // not ours, or popped already
        mode = it->second;
        tokens.live.erase(it);
    }
    // The resume runs after the token lock is released, once per suspending push. A push with
    // kHIHotKeyModeAllEnabled resumes nothing.
    if (mode.second) sim::HotKeyTable::shared().resumeSymbolicHotKeys(mode.first);
}

}  // namespace mac
