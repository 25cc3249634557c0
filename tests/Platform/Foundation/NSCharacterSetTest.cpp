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
