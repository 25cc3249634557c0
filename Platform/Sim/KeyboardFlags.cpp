#include "Sim/KeyboardFlags.h"

namespace mac::sim {

namespace {
struct ModifierKeys {
    std::uint64_t modifier, left, right;
};
constexpr ModifierKeys kModifierKeys[] = {
    {0x20000, kDeviceLeftShift, kDeviceRightShift},
    {0x40000, kDeviceLeftControl, kDeviceRightControl},
    {0x80000, kDeviceLeftOption, kDeviceRightOption},
    {0x100000, kDeviceLeftCommand, kDeviceRightCommand},
};
}  // namespace

std::uint64_t WithDeviceFlags(std::uint64_t modifierFlags) {
    std::uint64_t flags = modifierFlags;
    for (const auto& key : kModifierKeys)
        if ((flags & key.modifier) && !(flags & (key.left | key.right))) flags |= key.left;
    return flags;
}

std::uint64_t EventFlags(std::uint64_t modifierFlags) { return WithDeviceFlags(modifierFlags) | kNonCoalesced; }

}  // namespace mac::sim
