#include "Foundation/UnicodeText.h"

#include <gtest/gtest.h>

using namespace mac;

TEST(UnicodeText, GraphemeBoundariesKeepEachUserPerceivedCharacterWhole) {
    struct Case {
        std::string text;
        std::vector<std::size_t> boundaries;
    };
    const std::vector<Case> cases{
        {"", {0}},
        {"ab", {0, 1, 2}},
        {"e\u0301x", {0, 3, 4}},                         // e with a combining acute accent
        {"\r\n", {0, 2}},                                // a line end of two scalars
        {"🇫🇷🇩🇪", {0, 8, 16}},                            // two flags, each two regional indicators
        {"👩\u200D💻!", {0, 11, 12}},                      // a ZWJ sequence
        {"a\xff" "b", {0, 1, 2, 3}},                     // a malformed byte is a character of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GraphemeBoundaries(c.text), c.boundaries);
    }
}

TEST(UnicodeText, APrefixOfCharactersKeepsThemWholeAndBoundsTheirMarks) {
    const std::string acute = "\u0301", family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        std::size_t characters, marks;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"shorter than the limit", "Notes", 8, 2, "Notes"},
        {"cut at the limit", "Documentation", 4, 2, "Docu"},
        {"exactly the limit", "Notes", 5, 2, "Notes"},
        {"one past the limit", "Notes!", 5, 2, "Notes"},
        {"a line break of two bytes is one character", "a\r\nbc", 2, 2, "a\r\n"},
        {"a joined emoji is one character", family + "ab", 2, 2, family + "a"},
        {"marks past their limit go", "e" + repeat(acute, 5) + "x", 2, 2, "e" + repeat(acute, 2) + "x"},
        {"a base with endless accents", "a" + repeat(acute, 100000), 3, 4, "a" + repeat(acute, 4)},
        {"a long text", repeat("x", 1 << 20), 512, 4, repeat("x", 512)},
        {"bytes that are not UTF-8 pass", "a\xff\xfe" "b", 8, 2, "a\xff\xfe" "b"},
        {"nothing", "", 8, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrefixOfGraphemeClusters(c.text, c.characters, c.marks), c.expected);
    }
}

TEST(UnicodeText, SubstringsCountUTF16UnitsAndClampOutsideTheText) {
    const std::string text = "a😀bé";  // units: a, two for the emoji, b, é
    EXPECT_EQ(UTF16Length(text), 5u);
    struct Case {
        NSRange range;
        std::string result;
    };
    const std::vector<Case> cases{
        {{0, 1}, "a"},  {{1, 2}, "😀"},          {{3, 2}, "bé"},   {{5, 0}, ""},
        {{4, 9}, "é"},  {{9, 1}, ""},             {{NSNotFound, NSNotFound}, ""},
        {{0, NSNotFound}, text},                  {{1, 1}, "\uFFFD"},  // half a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.location) + "," + std::to_string(c.range.length));
        EXPECT_EQ(substringWithRange(text, c.range), c.result);
    }
    EXPECT_EQ(substringFromIndex(text, 3), "bé");
    EXPECT_EQ(substringFromIndex(text, 5), "");
    EXPECT_EQ(substringFromIndex(text, 99), "");
    EXPECT_EQ(substringToIndex(text, 3), "a😀");
    EXPECT_EQ(substringToIndex(text, 5), text);
    EXPECT_EQ(substringToIndex(text, 99), text);
    EXPECT_EQ(substringToIndex(text, 0), "");
}
