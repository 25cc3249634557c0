/*
 * Checks KZShortcut, a key code paired with modifier flags. Building one from numbers, an event, a
 * copy or a dictionary masks the flags to the shortcut modifiers, while the setter and keyed
 * archives keep the raw bits. Equality and hashing follow both fields. The dictionary and archive
 * forms reject out-of-range or mistyped numbers. Display texts come from the keyboard layout for
 * layout keys and from fixed names for the others, and the MachineTest fixture supplies the
 * simulated machine whose layout the display test switches.
 */
#include "KZShortcut.h"

#include <unordered_set>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSKeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZShortcut;

namespace {

// Named for the two flags the tests mix: Option survives masking and Caps Lock is dropped, so
// Option | CapsLock shows the mask at work.
constexpr std::uint64_t kShortcutOption = NSEventModifierFlagOption;
constexpr std::uint64_t kShortcutCapsLock = NSEventModifierFlagCapsLock;

// Builds the reference form a keyed archive uses between its entries, pointing at index n of the
// $objects array.
Value uid(std::uint64_t n) { return Dictionary{{"CF$UID", n}}; }

// An archive written the way macOS writes a shortcut, with chosen stored numbers.
Data shortcutArchive(const Value& keyCode, const Value& modifierFlags) {
    // Index 0 is the $null slot, 1 the shortcut's own dictionary, 2 and 3 the raw values under
    // test, and 4 the class description; the uid(2), uid(3) and uid(4) references inside entry 1
    // must match those positions.
    Array objects{"$null", Dictionary{{"keyCode", uid(2)}, {"modifierFlags", uid(3)}, {"$class", uid(4)}}, keyCode, modifierFlags,
                  Dictionary{{"$classname", "KZShortcut"}, {"$classes", Array{"KZShortcut", "NSObject"}}}};
    // The root under $top points at entry 1, so decoding starts from the shortcut dictionary.
    Dictionary archive{{"$archiver", "NSKeyedArchiver"}, {"$version", 100000}, {"$top", Dictionary{{"root", uid(1)}}}, {"$objects", objects}};
    return PropertyList::serialize(archive, PropertyList::Format::binary).value();
}

class KZShortcutTest : public mac::test::MachineTest {};

}  // namespace

TEST_F(KZShortcutTest, MadeFromKeyAndFlagsOrAnEventKeepsOnlyTheShortcutModifiers) {
    // Caps Lock is outside the shortcut mask, so key 48 with Option | CapsLock keeps just Option;
    // key 48 displays as the tab glyph.
    auto tab = KZShortcut::make(48, kShortcutOption | kShortcutCapsLock);
    EXPECT_EQ(tab->keyCode(), 48);
    EXPECT_EQ(tab->modifierFlags(), kShortcutOption);
    EXPECT_EQ(tab->modifierFlagsString(), "⌥");
    EXPECT_EQ(tab->keyCodeString(), "⇥");

    // Command and Function are kept, while Numeric Pad and the bare 0x100 bit are masked away, as
    // the next check expects.
    auto event = NSEvent::keyEvent(NSEventTypeKeyDown, 0, NSEventModifierFlagCommand | NSEventModifierFlagNumericPad | NSEventModifierFlagFunction | 0x100);
    auto fromEvent = KZShortcut::make(*event);
    EXPECT_EQ(fromEvent->modifierFlags(), NSEventModifierFlagCommand | NSEventModifierFlagFunction);

    // Direct writes store what they are given; copies mask again.
    tab->setModifierFlags(kShortcutOption | kShortcutCapsLock);
    EXPECT_EQ(tab->modifierFlags(), kShortcutOption | kShortcutCapsLock);
    EXPECT_EQ(tab->copy()->modifierFlags(), kShortcutOption);
    // Key-value access reads the stored bits as well, Caps Lock included.
    EXPECT_EQ(tab->valueForKey("modifierFlags"), Value(kShortcutOption | kShortcutCapsLock));
}

TEST_F(KZShortcutTest, DictionaryFormRoundTrips) {
    Dictionary json = KZShortcut::make(48, kShortcutOption)->toJson();
    // 524288 is NSEventModifierFlagOption (1 << 19); the dictionary also carries the two display
    // strings, which make(json) ignores on the way back, as the cases below show.
    EXPECT_EQ(json, (Dictionary{{"keyCode", 48}, {"modifierFlags", 524288}, {"keyCodeString", "⇥"}, {"modifierFlagsString", "⌥"}}));
    auto back = KZShortcut::make(json);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(KZShortcut::make(48, kShortcutOption).get()));

    struct Case {
        const char* name;
        std::optional<Dictionary> json;
        std::optional<std::uint64_t> flags;  // nothing: no shortcut
    };
    // Key codes must be integers in 0...65535 and flags a non-negative integer; a whole floating
    // number such as 48.0 counts as an integer, and flags outside the mask are cut as in make().
    std::vector<Case> cases{
        {"absent", std::nullopt, std::nullopt},
        {"key code above 16 bits", Dictionary{{"keyCode", 70000}, {"modifierFlags", 0}}, std::nullopt},
        {"negative key code", Dictionary{{"keyCode", -1}, {"modifierFlags", 0}}, std::nullopt},
        {"key code as text", Dictionary{{"keyCode", "48"}, {"modifierFlags", 0}}, std::nullopt},
        {"flags missing", Dictionary{{"keyCode", 48}}, std::nullopt},
        {"negative flags", Dictionary{{"keyCode", 48}, {"modifierFlags", -1}}, std::nullopt},
        {"flags cut to the mask", Dictionary{{"keyCode", 48}, {"modifierFlags", kShortcutOption | kShortcutCapsLock}}, kShortcutOption},
        {"display entries and other keys ignored",
         Dictionary{{"keyCode", 48}, {"modifierFlags", 0}, {"keyCodeString", 5}, {"modifierFlagsString", Array{}}, {"x", 1}}, 0},
        {"whole floating numbers convert", Dictionary{{"keyCode", 48.0}, {"modifierFlags", 524288.0}}, kShortcutOption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shortcut = KZShortcut::make(c.json);
        // The ASSERT stops the loop when a shortcut appears or is missing against expectation, so
        // the dereference of c.flags below only runs when it holds a value.
        ASSERT_EQ(static_cast<bool>(shortcut), c.flags.has_value());
        if (shortcut) {
            EXPECT_EQ(shortcut->keyCode(), 48);
            EXPECT_EQ(shortcut->modifierFlags(), *c.flags);
        }
    }
}

TEST_F(KZShortcutTest, ArchiveKeepsTheStoredBits) {
    auto stored = KZShortcut::make(48, kShortcutOption);
    // The setter stores Caps Lock unmasked, so the archive receives bits that make() would have
    // dropped.
    stored->setModifierFlags(kShortcutCapsLock | kShortcutOption);
    auto data = NSKeyedArchiver::archivedData(ObjectRef(stored), true);
    ASSERT_TRUE(data);
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClass<KZShortcut>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->keyCode(), 48);
    EXPECT_EQ(decoded->modifierFlags(), kShortcutCapsLock | kShortcutOption);
    // make() masks Caps Lock away and leaves only Option, so the decoded raw bits differ from it;
    // equality compares the stored flags.
    EXPECT_FALSE(decoded->isEqual(KZShortcut::make(48, kShortcutCapsLock | kShortcutOption).get()));
    EXPECT_TRUE(decoded->isEqual(stored.get()));

    struct Case {
        const char* name;
        Value keyCode, flags;
        bool decodes;
    };
    // Raw numbers written straight into an archive: the key code must fit 0...65535 and the flags
    // must be a non-negative number, otherwise decoding yields nothing.
    std::vector<Case> cases{
        {"largest key code", 65535, 0, true},
        {"key code below 0", -1, 0, false},
        {"key code above 65535", 65536, 0, false},
        {"negative flags", 48, -1, false},
        {"flags that are text", 48, "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shortcut = NSKeyedUnarchiver::unarchivedObjectOfClass<KZShortcut>(shortcutArchive(c.keyCode, c.flags));
        EXPECT_EQ(static_cast<bool>(shortcut), c.decodes);
    }
}

TEST_F(KZShortcutTest, EqualityAndHashFollowKeyAndFlags) {
    auto a = KZShortcut::make(0, NSEventModifierFlagCommand);
    auto b = KZShortcut::make(0, NSEventModifierFlagCommand);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(std::hash<KZShortcut>{}(*a), a->hash());
    EXPECT_FALSE(a->isEqual(KZShortcut::make(1, NSEventModifierFlagCommand).get()));
    EXPECT_FALSE(a->isEqual(KZShortcut::make(0, NSEventModifierFlagShift).get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(NSObject::make().get()));

    // The set hashes and compares through the shortcut functors rather than pointer identity, so
    // three distinct objects with equal contents collapse to one entry.
    std::unordered_set<std::shared_ptr<KZShortcut>, kz::KZShortcutHash, kz::KZShortcutEqual> table{a, b, a->copy()};
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(KZShortcutTest, TheHashTakesEveryFieldThatEqualityCompares) {
    // Raw stored bits, as a decoded archive may hold them.
    auto raw = [](std::uint16_t keyCode, std::uint64_t flags) {
        // Flags are set after construction so they bypass make()'s mask and stay exactly as given.
        auto s = KZShortcut::make(keyCode, 0);
        s->setModifierFlags(flags);
        return s;
    };
    const auto base = raw(0, NSEventModifierFlagCommand);
    // The third pair has the same sum of key and flags as base (1 + (Command - 1) == 0 + Command),
    // so a hash that just added the two fields would collide there.
    const std::vector<std::pair<const char*, std::shared_ptr<KZShortcut>>> others = {
        {"another key", raw(1, NSEventModifierFlagCommand)},
        {"other flags", raw(0, NSEventModifierFlagShift)},
        {"key and flags that add up alike", raw(1, NSEventModifierFlagCommand - 1)},
    };
    for (const auto& [what, other] : others) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(base->isEqual(other.get()));
        EXPECT_NE(base->hash(), other->hash());
    }
}

TEST_F(KZShortcutTest, DisplayTexts) {
    struct Case {
        std::uint16_t keyCode;
        const char* display;
        const char* keyEquivalent;
    };
    // Layout keys such as letters show upper case for display and lower case as a key equivalent,
    // while named keys like Space, tab, F1 and the arrows give the same text both ways.
    std::vector<Case> cases{
        {0, "A", "a"},           {1, "S", "s"},       {50, "`", "`"},          {27, "-", "-"},     {10, "§", "§"},
        {49, "Space", "Space"},  {48, "⇥", "⇥"},      {36, "↩\uFE0E", "↩\uFE0E"}, {53, "⎋", "⎋"},   {122, "F1", "F1"},
        {80, "F19", "F19"},      {126, "↑", "↑"},     {82, "0", "0"},          {69, "+", "+"},     {76, "⏎", "⏎"},
        {90, "", ""},            // F20 translates to a control character
        {52, "", ""},            // so does the other enter key
        {255, "", ""},           // a key the layout does not have
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        auto shortcut = KZShortcut::make(c.keyCode, 0);
        EXPECT_EQ(shortcut->keyCodeString(), c.display);
        EXPECT_EQ(shortcut->keyCodeStringForKeyEquivalent(), c.keyEquivalent);
    }

    // With a layout lacking key-layout data, or none at all, layout keys such as 0 give empty
    // text.
    machine().setKeyboardLayout("Kotoeri");  // a source without key-layout data
    EXPECT_EQ(KZShortcut::make(0, 0)->keyCodeString(), "");
    machine().setKeyboardLayout(std::nullopt);
    EXPECT_EQ(KZShortcut::make(0, 0)->keyCodeString(), "");
    EXPECT_EQ(KZShortcut::make(49, 0)->keyCodeString(), "Space");  // fixed names need no layout
}

TEST_F(KZShortcutTest, ModifierGlyphsAndCarbonValues) {
    auto all = KZShortcut::make(0, NSEventModifierFlagCommand | NSEventModifierFlagShift | NSEventModifierFlagOption | NSEventModifierFlagControl |
                                       NSEventModifierFlagFunction);
    // Glyphs come out in the order Control, Option, Shift, Command whatever order the flags were
    // combined in, and Function has no glyph.
    EXPECT_EQ(all->modifierFlagsString(), "⌃⌥⇧⌘");
    // The Carbon modifier masks add up: cmdKey 0x100 + shiftKey 0x200 + optionKey 0x800 +
    // controlKey 0x1000 = 0x1B00, and Shift with Command gives 0x300; Function has no Carbon bit
    // and adds nothing.
    EXPECT_EQ(all->carbonFlags(), 0x1B00u);
    EXPECT_EQ(KZShortcut::make(0, NSEventModifierFlagShift | NSEventModifierFlagCommand)->carbonFlags(), 0x300u);
    EXPECT_EQ(KZShortcut::make(0, NSEventModifierFlagFunction)->carbonFlags(), 0u);
    EXPECT_EQ(KZShortcut::make(0, NSEventModifierFlagFunction)->modifierFlagsString(), "");
    // The Carbon key code is the virtual key code unchanged.
    EXPECT_EQ(KZShortcut::make(123, 0)->carbonKeyCode(), 123u);
}
