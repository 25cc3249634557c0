/*
 * Tests key translation through the current ASCII-capable layout. translate() wraps UCKeyTranslate
 * and returns the UTF-16 text it produced, or nothing on error. The cases cover modified
 * keystrokes, dead keys carried in a caller's state word, argument errors, and machines without
 * layout data.
 */
#include "Carbon/TextInputSources.h"

#include "Carbon/Events.h"
#include "Foundation/UnicodeText.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class TextInputSourcesTest : public test::MachineTest {
protected:
    // Null when there is no current source, or when the source has no Unicode layout data, as the
    // last test shows.
    const UCKeyboardLayout* layout() { return TISGetInputSourceProperty(TISCopyCurrentASCIICapableKeyboardLayoutInputSource(), kTISPropertyUnicodeKeyLayoutData); }

    // One translation; nothing when it fails.
    std::optional<std::u16string> translate(std::uint16_t keyCode, std::uint32_t carbonModifiers = 0, std::uint16_t action = kUCKeyActionDisplay,
                                            OptionBits options = kUCKeyTranslateNoDeadKeysMask, std::uint32_t* deadKeyState = nullptr) {
        std::uint32_t state = 0;
        UniChar units[256];
        UniCharCount length = 0;
        // UCKeyTranslate takes the Carbon modifier bits shifted down by 8 into one byte: shiftKey
        // (0x200) becomes 2 and cmdKey (0x100) becomes 1.
        OSStatus status = UCKeyTranslate(layout(), keyCode, action, (carbonModifiers >> 8) & 0xFF, LMGetKbdType(), options,
                                         deadKeyState ? deadKeyState : &state, 256, &length, units);
        if (status != noErr) return std::nullopt;
        return std::u16string(units, length);
    }
};

}  // namespace

TEST_F(TextInputSourcesTest, TheUSLayoutMapsTheVirtualKeysOfAnANSIKeyboard) {
    struct Case {
        std::uint16_t keyCode;
        std::uint32_t modifiers;
        std::u16string expected;
    };
    std::vector<Case> cases{
        {0, 0, u"a"},        {1, 0, u"s"},          {6, 0, u"z"},        {12, 0, u"q"},    {18, 0, u"1"},
        {29, 0, u"0"},       {27, 0, u"-"},         {42, 0, u"\\"},      {50, 0, u"`"},    {36, 0, u"\r"},
        {48, 0, u"\t"},      {49, 0, u" "},         {51, 0, u"\x08"},    {53, 0, u"\x1b"}, {82, 0, u"0"},
        {92, 0, u"9"},       {122, 0, u"\x10"},     {123, 0, u"\x1c"},   {0, shiftKey, u"A"}, {18, shiftKey, u"!"},
        {0, alphaLock, u"A"}, {18, alphaLock, u"1"}, {0, optionKey, u"å"}, {0, controlKey, u"\x01"},
        {14, optionKey, u"´"},  // the accent itself: no dead keys here
        {0, cmdKey, u"a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyCode << " modifiers " << c.modifiers);
        EXPECT_EQ(translate(c.keyCode, c.modifiers), c.expected);
    }
    // A key-up, and a key code the layout does not map, both succeed with no characters, so they
    // give an empty string rather than nothing.
    EXPECT_EQ(translate(0, 0, kUCKeyActionUp), u"");
    EXPECT_EQ(translate(255), u"");  // no such key
}

TEST_F(TextInputSourcesTest, DeadKeysWaitForTheNextKeyUnlessSwitchedOff) {
    std::uint32_t state = 0;
    // With options 0, dead keys are on. Option-14 produces no text and leaves a non-zero state,
    // then the next plain 14 is composed with it into é and the state returns to 0.
    EXPECT_EQ(translate(14, optionKey, kUCKeyActionDown, 0, &state), u"");
    EXPECT_NE(state, 0u);
    EXPECT_EQ(translate(14, 0, kUCKeyActionDown, 0, &state), u"é");
    EXPECT_EQ(state, 0u);

    // The state is 0 again, so Option-32 starts a new dead key. Key 1 cannot combine with it, so
    // the accent and the letter come out side by side.
    translate(32, optionKey, kUCKeyActionDown, 0, &state);
    EXPECT_EQ(StringFromUTF16(*translate(1, 0, kUCKeyActionDown, 0, &state)), "¨s");  // nothing to compose with
}

TEST_F(TextInputSourcesTest, ErrorsAndMachinesWithoutALayout) {
    UniChar one[1];
    UniCharCount length = 0;
    std::uint32_t state = 0;
    EXPECT_EQ(UCKeyTranslate(nullptr, 0, kUCKeyActionDisplay, 0, LMGetKbdType(), 0, &state, 1, &length, one), paramErr);
    EXPECT_EQ(UCKeyTranslate(layout(), 0, kUCKeyActionDisplay, 0, LMGetKbdType(), 0, nullptr, 1, &length, one), paramErr);
    EXPECT_EQ(UCKeyTranslate(layout(), 0, kUCKeyActionDisplay, 0, LMGetKbdType(), 0, &state, 0, &length, one), kUCOutputBufferTooSmall);

    // This source exists but has no layout data, and with no layout set there is no source at all.
    // Both cases leave layout() null.
    machine().setKeyboardLayout("Kotoeri");
    ASSERT_TRUE(TISCopyCurrentASCIICapableKeyboardLayoutInputSource());
    EXPECT_EQ(layout(), nullptr);
    machine().setKeyboardLayout(std::nullopt);
    EXPECT_FALSE(TISCopyCurrentASCIICapableKeyboardLayoutInputSource());
    EXPECT_EQ(layout(), nullptr);
}
