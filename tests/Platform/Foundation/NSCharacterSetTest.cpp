#include "Foundation/NSCharacterSet.h"

#include <gtest/gtest.h>

#include "Foundation/UnicodeText.h"

using namespace mac;

TEST(NSCharacterSet, FollowsTheUnicodeGeneralCategories) {
    auto letters = NSCharacterSet::alphanumericCharacterSet();
    auto punctuation = NSCharacterSet::punctuationCharacterSet();
    auto symbols = NSCharacterSet::symbolCharacterSet();
    struct Case {
        char32_t scalar;
        bool letter, punct, symbol;
    };
    std::vector<Case> cases{
        {U'a', true, false, false},  {U'7', true, false, false},  {U'é', true, false, false},  {0x0301, true, false, false},
        {U'中', true, false, false}, {U'!', false, true, false},  {U'-', false, true, false},  {U'¡', false, true, false},
        {U'+', false, false, true},  {U'`', false, false, true},  {U'⇥', false, false, true},  {U'€', false, false, true},
        {U' ', false, false, false}, {0x10, false, false, false}, {0x7F, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.scalar));
        EXPECT_EQ(letters.longCharacterIsMember(c.scalar), c.letter);
        EXPECT_EQ(punctuation.longCharacterIsMember(c.scalar), c.punct);
        EXPECT_EQ(symbols.longCharacterIsMember(c.scalar), c.symbol);
    }
    auto visible = letters.unionWith(punctuation).unionWith(symbols);
    EXPECT_TRUE(visible.containsEveryScalarOf("a+!é😀"));
    EXPECT_FALSE(visible.containsEveryScalarOf("a b"));
    EXPECT_FALSE(letters.longCharacterIsMember(U'+'));  // the union is a new set
}

TEST(UnicodeText, CaseMappingIsLocaleIndependentAndFull) {
    EXPECT_EQ(UppercaseString("aé§ß"), "AÉ§SS");
    EXPECT_EQ(LowercaseString("ÅI"), "åi");
    EXPECT_EQ(StringFromUTF16(u"⇥é"), "⇥é");
}

TEST(NSCharacterSet, TrimsWhitespaceAndNewlinesAtBothEnds) {
    auto blanks = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    struct Case {
        std::string text, trimmed;
    };
    const std::vector<Case> cases{
        {"  false\n", "false"},         {"\n\t\r\v\f false \u0085", "false"}, {"\u00A0\u3000x y\u2028", "x y"},
        {"", ""},                       {" \n ", ""},                        {"a", "a"},
        {"é\u200B", "é\u200B"},  // a zero-width space is a format character, not a separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(blanks.trimming(c.text), c.trimmed);
    }
}

TEST(NSCharacterSet, WhitespaceDigitsAndCharactersOfAText) {
    auto whitespace = NSCharacterSet::whitespaceCharacterSet();
    auto digits = NSCharacterSet::decimalDigitCharacterSet();
    auto vowels = NSCharacterSet::characterSetWithCharactersInString("aeé😀");
    struct Case {
        char32_t scalar;
        bool white, digit, vowel;
    };
    const std::vector<Case> cases{
        {U' ', true, false, false},    {U'\t', true, false, false},  {0x00A0, true, false, false}, {0x3000, true, false, false},
        {U'\n', false, false, false},  {U'\r', false, false, false}, {0x2028, false, false, false}, {U'7', false, true, false},
        {0x0663, false, true, false},  {0xFF18, false, true, false}, {U'½', false, false, false},   {U'a', false, false, true},
        {U'é', false, false, true},    {0x1F600, false, false, true}, {U'b', false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.scalar));
        EXPECT_EQ(whitespace.longCharacterIsMember(c.scalar), c.white);
        EXPECT_EQ(digits.longCharacterIsMember(c.scalar), c.digit);
        EXPECT_EQ(vowels.longCharacterIsMember(c.scalar), c.vowel);
    }
}

TEST(NSCharacterSet, LeadingAndTrailingRunsOfMembersInBytes) {
    auto digits = NSCharacterSet::decimalDigitCharacterSet();
    struct Case {
        std::string text;
        std::size_t leadingEnd, trailingStart;
    };
    const std::vector<Case> cases{
        {"12ab34", 2, 4}, {"abc", 0, 3}, {"123", 3, 0}, {"", 0, 0}, {"٣é٣", 2, 4},  // Arabic-Indic three: two bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(digits.leadingMembersEnd(c.text), c.leadingEnd);
        EXPECT_EQ(digits.trailingMembersStart(c.text), c.trailingStart);
    }
}
