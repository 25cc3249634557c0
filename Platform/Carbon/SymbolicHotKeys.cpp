#include "Carbon/SymbolicHotKeys.h"

#include "Carbon/Events.h"
#include "Sim/HotKeyTable.h"

namespace mac {

namespace {
constexpr std::uint64_t kFlagShift = 0x20000, kFlagControl = 0x40000, kFlagOption = 0x80000, kFlagCommand = 0x100000;

std::uint32_t carbonModifiers(std::uint64_t flags) {
    std::uint32_t carbon = 0;
    if (flags & kFlagCommand) carbon |= cmdKey;
    if (flags & kFlagShift) carbon |= shiftKey;
    if (flags & kFlagOption) carbon |= optionKey;
    if (flags & kFlagControl) carbon |= controlKey;
    return carbon;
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

}  // namespace mac
