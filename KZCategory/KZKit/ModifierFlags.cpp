#include "KZKit/ModifierFlags.h"

#include <algorithm>

#include "AppKit/NSEvent.h"

namespace kz {

namespace {
constexpr std::uint64_t kShift = mac::NSEventModifierFlagShift, kControl = mac::NSEventModifierFlagControl,
                        kOption = mac::NSEventModifierFlagOption, kCommand = mac::NSEventModifierFlagCommand;

bool isExactly(std::uint64_t flags, std::uint64_t modifier) { return (flags & MODIFIER_MASK) == modifier; }
}  // namespace

const std::array<std::uint64_t, 15> kModifierCombinations = {
    kShift,
    kOption,
    kCommand,
    kControl,
    kShift | kControl,
    kShift | kControl | kOption,
    kShift | kControl | kOption | kCommand,
    kShift | kControl | kCommand,
    kShift | kOption,
    kShift | kOption | kCommand,
    kShift | kCommand,
    kControl | kOption,
    kControl | kOption | kCommand,
    kControl | kCommand,
    kOption | kCommand,
};

bool isModifierFlags(std::uint64_t flags) {
    std::uint64_t masked = flags & MODIFIER_MASK;
    return std::find(kModifierCombinations.begin(), kModifierCombinations.end(), masked) != kModifierCombinations.end();
}

bool ModifierFlagsEqual(std::uint64_t a, std::uint64_t b) {
    std::uint64_t masked = a & MODIFIER_MASK;
    return masked != 0 && masked == (b & MODIFIER_MASK);
}

bool IsControlModifierFlags(std::uint64_t flags) { return isExactly(flags, kControl); }
bool IsShiftModifierFlags(std::uint64_t flags) { return isExactly(flags, kShift); }
bool IsCommandModifierFlags(std::uint64_t flags) { return isExactly(flags, kCommand); }
bool IsOptionModifierFlags(std::uint64_t flags) { return isExactly(flags, kOption); }

bool ModifierFlagsContain(std::uint64_t a, std::uint64_t b) { return (a & b) == b; }

bool IsControlKeyCode(std::uint16_t keyCode) { return keyCode == 59 || keyCode == 62; }
bool IsShiftKeyCode(std::uint16_t keyCode) { return keyCode == 56 || keyCode == 60; }
bool IsCommandKeyCode(std::uint16_t keyCode) { return keyCode == 54 || keyCode == 55; }
bool IsOptionKeyCode(std::uint16_t keyCode) { return keyCode == 58 || keyCode == 61; }

std::uint64_t NSEventModifierFlagsFromCGEventFlags(mac::CGEventFlags flags) {
    std::uint64_t result = 0;
    if (flags & mac::kCGEventFlagMaskShift) result |= kShift;
    if (flags & mac::kCGEventFlagMaskControl) result |= kControl;
    if (flags & mac::kCGEventFlagMaskAlternate) result |= kOption;
    if (flags & mac::kCGEventFlagMaskCommand) result |= kCommand;
    return result;
}

bool CGEventFlagsEqualToModifierFlags(mac::CGEventFlags flags, std::uint64_t modifierFlags) {
    return NSEventModifierFlagsFromCGEventFlags(flags) == modifierFlags;
}

bool CGEventMatchesModifierFlags(const mac::CGEventRef& event, std::uint64_t modifierFlags) {
    return CGEventFlagsEqualToModifierFlags(mac::CGEventGetFlags(event), modifierFlags);
}

}  // namespace kz
