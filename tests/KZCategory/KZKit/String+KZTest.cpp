#include "KZKit/String+KZ.h"

#include <gtest/gtest.h>

#include <limits>

#include "AppKit/NSStringDrawing.h"
#include "Foundation/PropertyList.h"
#include "Foundation/NSRegularExpression.h"
#include "Testing/MachineTest.h"

using kz::local;
using kz::match;
using kz::rangesOf;
using kz::sizeWith;
using kz::substring;
using kz::substringTo;
using kz::trimmingPrefixCharacters;
using kz::trimmingPrefixWhitespace;
using kz::trimmingSuffixCharacters;
using kz::trimmingSuffixWhitespace;
using kz::trimmingSuffixWhitespaceAndNewline;
using mac::NSCharacterSet;
using mac::NSNotFound;
using mac::NSRange;

class StringLocalTest : public mac::test::MachineTest {};

TEST_F(StringLocalTest, TextsOfTheMainBundlesDefaultTableAndTheKeyWhenMissing) {
    std::string app = runAsBundle("cn.mirelon.ZorvoTool");
    ASSERT_TRUE(mac::PropertyList::writeFile(mac::Dictionary{{"Quit", "退出"}}, host(app + "/Contents/Resources/en.lproj/Localizable.strings")));
    EXPECT_EQ(local("Quit"), "退出");
    EXPECT_EQ(local("Quit", "the menu item"), "退出");
    EXPECT_EQ(local("Not translated"), "Not translated");
    EXPECT_EQ(local("Not translated", "a comment"), "Not translated");
}

TEST(StringSize, TheBoundingRectangleOfTheTextWrappedAtTheWidth) {
    auto font = mac::NSFont::systemFontOfSize(13);
    const std::string text = "a text long enough to wrap over several lines";
    mac::NSStringAttributes attributes;
    attributes.font = font;
    mac::CGSize line = mac::sizeWithAttributes(text, attributes);
    mac::CGSize unlimited = sizeWith(text, std::numeric_limits<mac::CGFloat>::max(), font);
    EXPECT_EQ(unlimited.width, line.width);
    EXPECT_EQ(unlimited.height, line.height);
    mac::CGSize wrapped = sizeWith(text, 80, font);
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, line.height * 2);  // no height limit: every line counts
    mac::CGRect platform = mac::boundingRectWithSize(text, {80, 1e9}, mac::NSStringDrawingUsesLineFragmentOrigin, attributes);
    EXPECT_EQ(wrapped.width, platform.size.width);
    EXPECT_EQ(wrapped.height, platform.size.height);
    EXPECT_GT(sizeWith(text, 80, mac::NSFont::systemFontOfSize(26)).height, wrapped.height);
    EXPECT_EQ(sizeWith("", 80, font).width, 0);
}

TEST(StringTrimming, EachEndByScalarsOfTheSet) {
    const auto digits = NSCharacterSet::decimalDigitCharacterSet();
    const auto letterE = NSCharacterSet::characterSetWithCharactersInString("e");
    const auto marks = NSCharacterSet::characterSetWithCharactersInString("\u0301 ");
    struct Case {
        const char* name;
        std::string result, expected;
    };
    const std::vector<Case> cases{
        {"blanks and tabs only", trimmingPrefixWhitespace(" \t \t"), ""},
        {"a leading newline stays", trimmingPrefixWhitespace(" \n a"), "\n a"},
        {"prefix", trimmingPrefixWhitespace("\u3000\t a b "), "a b "},
        {"suffix", trimmingSuffixWhitespace(" a b\t\u00A0"), " a b"},
        {"a trailing newline stays", trimmingSuffixWhitespace("a \n "), "a \n"},
        {"newlines too", trimmingSuffixWhitespaceAndNewline("a \n\t\r\n"), "a"},
        {"digits at the end", trimmingSuffixCharacters("abc123", digits), "abc"},
        {"digits only", trimmingSuffixCharacters("123", digits), ""},
        {"digits at the start", trimmingPrefixCharacters("123abc456", digits), "abc456"},
        {"empty", trimmingSuffixCharacters("", digits), ""},
        // The prefix ends at a scalar; the suffix keeps the whole character of its last scalar.
        {"prefix cuts before a mark", trimmingPrefixCharacters("e\u0301x", letterE), "\u0301x"},
        {"suffix keeps the mark of its character", trimmingSuffixCharacters("ae\u0301 \u0301", marks), "ae\u0301"},
        {"suffix of an emoji sequence", trimmingSuffixCharacters("x👩\u200D💻7", digits), "x👩\u200D💻"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(StringRegularExpressions, RangesOfEveryMatchAndGroup) {
    struct Case {
        const char* name;
        std::vector<NSRange> ranges, expected;
    };
    const NSRange absent{NSNotFound, 0};
    const std::vector<Case> cases{
        {"one group, two matches", match("k1 k2", "k(\\d)"), {{0, 2}, {1, 1}, {3, 2}, {4, 1}}},
        {"two groups", match("ab", "(a)(b)"), {{0, 2}, {0, 1}, {1, 1}}},
        {"a group that took no part", match("b", "(a)?b"), {{0, 1}, absent}},
        {"options", match("A a", "a", mac::NSRegularExpressionCaseInsensitive), {{0, 1}, {2, 1}}},
        {"UTF-16 offsets", match("😀x", "x"), {{2, 1}}},
        {"no match", match("abc", "z"), {}},
        {"a pattern that does not compile", match("abc", "(a"), {}},
        {"literal dots", rangesOf("xa.bya.b", "a.b"), {{1, 3}, {5, 3}}},
        {"no overlap", rangesOf("aaaa", "aa"), {{0, 2}, {2, 2}}},
        {"pattern characters", rangesOf("f(x)*[y]", "(x)*"), {{1, 4}}},
        {"not there", rangesOf("abc", "d"), {}},
        {"a dot is no wildcard", rangesOf("abc", "."), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ranges, c.expected);
    }
}

TEST(StringSubstrings, UTF16OffsetsCutAtTheEnd) {
    EXPECT_EQ(substring("a😀b", NSRange{1, 2}), "😀");
    EXPECT_EQ(substring("a😀b", NSRange{3, 10}), "b");
    EXPECT_EQ(substring("a😀b", 3), "b");
    EXPECT_EQ(substring("a😀b", 4), "");
    EXPECT_EQ(substring("a😀b", 40), "");
    EXPECT_EQ(substringTo("a😀b", 3), "a😀");
    EXPECT_EQ(substringTo("a😀b", 40), "a😀b");
}
