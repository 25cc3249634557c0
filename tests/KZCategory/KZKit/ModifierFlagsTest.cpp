/*
 * Checks the modifier helpers, which reduce a raw event flag word to the four modifiers Shift,
 * Control, Option and Command held by MODIFIER_MASK. Equality and the single-modifier tests work
 * on that reduced set; containment works on raw bits. The tables feed in words that also carry
 * Caps Lock, Function, numeric-pad, device and non-coalesced bits. They cover key codes for the
 * modifier keys, and CGEvent flags both as bare words and set on an event.
 */
#include "KZKit/ModifierFlags.h"

#include <gtest/gtest.h>

#include <set>

#include "Sim/KeyboardFlags.h"

using namespace kz;

namespace {
// Shift, Control, Option and Command add up to 0x20000 + 0x40000 + 0x80000 + 0x100000 = 0x1e0000,
// the mask; Caps Lock, numeric pad and Function fall outside it.
constexpr std::uint64_t kCapsLock = 0x10000, kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000,
                        kNumericPad = 0x200000, kFunction = 0x800000;
// Left Option as a real keyboard reports it: its device bit and the non-coalesced mark.
constexpr std::uint64_t kLeftOptionEvent = kOption | mac::sim::kDeviceLeftOption | mac::sim::kNonCoalesced;
}  // namespace

// Four bits give 2^4 − 1 = 15 non-empty sets, and each set must stay inside the mask.
TEST(ModifierFlags, TheFifteenCombinationsAreEveryNonEmptySetOfTheFour) {
    std::set<std::uint64_t> distinct(kModifierCombinations.begin(), kModifierCombinations.end());
    EXPECT_EQ(distinct.size(), 15u);
    for (auto combination : kModifierCombinations) EXPECT_EQ(combination & ~MODIFIER_MASK, 0u);
    EXPECT_EQ(kModifierCombinations.front(), kShift);
    EXPECT_EQ(kModifierCombinations.back(), kOption | kCommand);
    EXPECT_EQ(MODIFIER_MASK, 0x1e0000u);
}

TEST(ModifierFlags, SetsAreComparedOnTheFourModifiersOnly) {
    struct Case {
        const char* what;
        std::uint64_t a, b;
        bool isModifier, equal, control, shift, command, option;
    };
    // Bits outside the mask are ignored by isModifierFlags and by equality. Each
    // Is...ModifierFlags test is true only when its modifier is the sole one of the four held, so
    // Option-Shift and "every bit" give false for every single test.
    const std::vector<Case> cases = {
        {"Caps Lock alone", kCapsLock, kCapsLock, false, false, false, false, false, false},
        {"Option with Caps Lock", kOption | kCapsLock, kOption, true, true, false, false, false, true},
        {"Function alone", kFunction, kFunction, false, false, false, false, false, false},
        {"Command with Function", kCommand | kFunction, kCommand, true, true, false, false, true, false},
        {"Option-Shift", kOption | kShift, kOption, true, false, false, false, false, false},
        {"left Option from the keyboard", kLeftOptionEvent, kOption, true, true, false, false, false, true},
        {"right Shift from the keyboard", kShift | mac::sim::kDeviceRightShift, kShift, true, true, false, true, false, false},
        {"an arrow key's pad and Function bits", kControl | kNumericPad | kFunction, kControl, true, true, true, false, false, false},
        {"nothing", 0, 0, false, false, false, false, false, false},
        {"every bit", ~0ull, MODIFIER_MASK, true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isModifierFlags(c.a), c.isModifier);
        EXPECT_EQ(ModifierFlagsEqual(c.a, c.b), c.equal);
        // Both argument orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(ModifierFlagsEqual(c.b, c.a), c.equal);
        EXPECT_EQ(IsControlModifierFlags(c.a), c.control);
        EXPECT_EQ(IsShiftModifierFlags(c.a), c.shift);
        EXPECT_EQ(IsCommandModifierFlags(c.a), c.command);
        EXPECT_EQ(IsOptionModifierFlags(c.a), c.option);
    }
}

TEST(ModifierFlags, ContainmentIsOnTheRawSets) {
    // Contain(a, b) holds when every bit of b is in a, without masking. The empty set is in every
    // set. Caps Lock keeps kOption|kCapsLock out of kOption. A device bit is found in a raw
    // keyboard word.
    EXPECT_TRUE(ModifierFlagsContain(kOption | kShift, kOption));
    EXPECT_TRUE(ModifierFlagsContain(kOption, 0));
    EXPECT_TRUE(ModifierFlagsContain(0, 0));
    EXPECT_FALSE(ModifierFlagsContain(kOption, kOption | kCapsLock));
    EXPECT_TRUE(ModifierFlagsContain(kLeftOptionEvent, mac::sim::kDeviceLeftOption));
}

TEST(ModifierFlags, ModifierKeysByKeyCode) {
    struct Case {
        std::uint16_t keyCode;
        bool control, shift, command, option;
    };
    // 59 and 62 count as Control, 56 and 60 as Shift, 54 and 55 as Command, 58 and 61 as Option;
    // the remaining codes match none of the four.
    const std::vector<Case> cases = {
        {59, true, false, false, false}, {62, true, false, false, false}, {56, false, true, false, false}, {60, false, true, false, false},
        {54, false, false, true, false}, {55, false, false, true, false}, {58, false, false, false, true}, {61, false, false, false, true},
        {57, false, false, false, false},  // Caps Lock
        {63, false, false, false, false},  // Function
        {48, false, false, false, false},  {0xffff, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(IsControlKeyCode(c.keyCode), c.control);
        EXPECT_EQ(IsShiftKeyCode(c.keyCode), c.shift);
        EXPECT_EQ(IsCommandKeyCode(c.keyCode), c.command);
        EXPECT_EQ(IsOptionKeyCode(c.keyCode), c.option);
    }
}

TEST(ModifierFlags, LowLevelEventFlagsReduceToTheFourAndMatchExactly) {
    struct Case {
        const char* what;
        mac::CGEventFlags flags;
        std::uint64_t set;
        std::uint64_t reduced;
        bool equal;
    };
    // Only the event flags are reduced; the set is compared as given. So the set Command|Function
    // never equals a reduced word. An extra Shift makes Option-Shift unequal to Option, while Caps
    // Lock, device and non-coalesced bits do not.
    const std::vector<Case> cases = {
        {"Command with Caps Lock against Command", kCommand | kCapsLock, kCommand, kCommand, true},
        {"Command against Command-Function", kCommand, kCommand | kFunction, kCommand, false},
        {"left Option from the keyboard", kLeftOptionEvent, kOption, kOption, true},
        {"Option-Shift against Option", kOption | kShift | mac::sim::kDeviceLeftShift, kOption, kOption | kShift, false},
        {"nothing held against nothing", mac::sim::kNonCoalesced, 0, 0, true},
        {"every bit", ~0ull, MODIFIER_MASK, MODIFIER_MASK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NSEventModifierFlagsFromCGEventFlags(c.flags), c.reduced);
        EXPECT_EQ(CGEventFlagsEqualToModifierFlags(c.flags, c.set), c.equal);
        // The same flags are set on a real event, so the event-based matcher must give the same
        // answer as the bare-word comparison.
        auto event = mac::CGEventCreate(nullptr);
        mac::CGEventSetFlags(event, c.flags);
        EXPECT_EQ(CGEventMatchesModifierFlags(event, c.set), c.equal);
    }
    // A null event counts as matching the empty set.
    EXPECT_TRUE(CGEventMatchesModifierFlags(nullptr, 0));
}
