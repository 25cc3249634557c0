#pragma once

#include <array>
#include <cstdint>

#include "CoreGraphics/CGEvent.h"

namespace kz {

// The four modifiers a shortcut is compared on: Shift, Control, Option and Command. Caps Lock,
// Function, the numeric-pad bit and the keyboard's device bits lie outside it.
inline constexpr std::uint64_t MODIFIER_MASK = 0x1e0000;

// Every non-empty combination of the four, in the kit's order.
extern const std::array<std::uint64_t, 15> kModifierCombinations;

// The masked set is one of the fifteen combinations: it holds at least one of the four.
bool isModifierFlags(std::uint64_t flags);
// The masked sets are equal and not empty.
bool ModifierFlagsEqual(std::uint64_t a, std::uint64_t b);
// The masked set is exactly that one modifier.
bool IsControlModifierFlags(std::uint64_t flags);
bool IsShiftModifierFlags(std::uint64_t flags);
bool IsCommandModifierFlags(std::uint64_t flags);
bool IsOptionModifierFlags(std::uint64_t flags);
// Every bit of b is in a, on the raw sets; an empty b is always contained.
bool ModifierFlagsContain(std::uint64_t a, std::uint64_t b);

// The left and right keys of each modifier.
bool IsControlKeyCode(std::uint16_t keyCode);
bool IsShiftKeyCode(std::uint16_t keyCode);
bool IsCommandKeyCode(std::uint16_t keyCode);
bool IsOptionKeyCode(std::uint16_t keyCode);

// Exactly those of the four that the low-level flags hold.
std::uint64_t NSEventModifierFlagsFromCGEventFlags(mac::CGEventFlags flags);
// The reduced flags equal the given set as it is, so a set with any other bit never matches.
bool CGEventFlagsEqualToModifierFlags(mac::CGEventFlags flags, std::uint64_t modifierFlags);
bool CGEventMatchesModifierFlags(const mac::CGEventRef& event, std::uint64_t modifierFlags);

}  // namespace kz
