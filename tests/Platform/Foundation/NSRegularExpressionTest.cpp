#include "Foundation/NSRegularExpression.h"

#include <gtest/gtest.h>


using namespace mac;

namespace {

const NSRange kWhole = NSMakeRange(0, NSNotFound);

std::vector<NSRange> allRanges(const std::vector<NSTextCheckingResult>& matches) {
    std::vector<NSRange> out;
    for (const auto& match : matches)
        for (NSUInteger i = 0; i < match.numberOfRanges(); ++i) out.push_back(match.rangeAtIndex(i));
    return out;
}

std::vector<NSRange> find(const std::string& pattern, const std::string& text, std::uint64_t options = 0) {
    auto expression = NSRegularExpression::make(pattern, options);
    EXPECT_TRUE(expression) << pattern;
    return expression ? allRanges(expression->matchesInString(text, 0, kWhole)) : std::vector<NSRange>{};
}

const NSRange kAbsent = NSMakeRange(NSNotFound, 0);

}  // namespace

TEST(NSRegularExpression, EveryMatchWithEveryGroupInUTF16Units) {
    struct Case {
        const char* pattern;
        const char* text;
        std::vector<NSRange> ranges;
    };
    const std::vector<Case> cases{
        {"b(\\d)", "ab1cb2", {{1, 2}, {2, 1}, {4, 2}, {5, 1}}},
        {"(a)|(b)", "ab", {{0, 1}, {0, 1}, kAbsent, {1, 1}, kAbsent, {1, 1}}},  // a group that took no part
        {"x(y)?", "x", {{0, 1}, kAbsent}},
        {"é", "😀é", {{2, 1}}},                 // the emoji is two UTF-16 units
        {"e\u0301", "ae\u0301", {{1, 2}}},      // a combining mark is a unit of its own
        {"a*", "ba", {{0, 0}, {1, 1}, {2, 0}}},  // empty matches step forward
        {"z", "abc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(find(c.pattern, c.text), c.ranges);
    }
}

TEST(NSRegularExpression, OptionBitsReachTheEngine) {
    struct Case {
        const char* pattern;
        const char* text;
        std::uint64_t options;
        std::size_t withOption, without;
    };
    const std::vector<Case> cases{
        {"abc", "ABC", NSRegularExpressionCaseInsensitive, 1, 0},
        {"a b # letters", "ab", NSRegularExpressionAllowCommentsAndWhitespace, 1, 0},
        {"a.c", "a.c abc", NSRegularExpressionIgnoreMetacharacters, 1, 2},
        {"a.c", "a\nc", NSRegularExpressionDotMatchesLineSeparators, 1, 0},
        {"^b", "a\nb", NSRegularExpressionAnchorsMatchLines, 1, 0},
        {"a.c", "a\rc", NSRegularExpressionUseUnixLineSeparators, 1, 0},
        {"\\bdon\\b", "don't", NSRegularExpressionUseUnicodeWordBoundaries, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(NSRegularExpression::make(c.pattern, c.options)->matchesInString(c.text, 0, kWhole).size(), c.withOption);
        EXPECT_EQ(NSRegularExpression::make(c.pattern)->matchesInString(c.text, 0, kWhole).size(), c.without);
    }
}

TEST(NSRegularExpression, SearchRangeAndMatchingOptions) {
    auto digits = NSRegularExpression::make("\\d+");
    EXPECT_EQ(allRanges(digits->matchesInString("12 34 56", 0, NSMakeRange(1, 5))), (std::vector<NSRange>{{1, 1}, {3, 2}}));
    // A range past the end is cut at the end instead of failing.
    EXPECT_EQ(allRanges(digits->matchesInString("12 34", 0, NSMakeRange(3, 100))), (std::vector<NSRange>{{3, 2}}));
    EXPECT_TRUE(digits->matchesInString("12", 0, NSMakeRange(NSNotFound, 1)).empty());
    EXPECT_EQ(allRanges(digits->matchesInString("12 34", NSMatchingAnchored, NSMakeRange(0, 5))), (std::vector<NSRange>{{0, 2}}));
    EXPECT_TRUE(digits->matchesInString(" 12", NSMatchingAnchored, NSMakeRange(0, 3)).empty());

    auto start = NSRegularExpression::make("^b");
    EXPECT_EQ(start->matchesInString("ab", 0, NSMakeRange(1, 1)).size(), 1u);
    EXPECT_TRUE(start->matchesInString("ab", NSMatchingWithoutAnchoringBounds, NSMakeRange(1, 1)).empty());
    auto word = NSRegularExpression::make("\\bb");
    EXPECT_EQ(word->matchesInString("ab", 0, NSMakeRange(1, 1)).size(), 1u);
    EXPECT_TRUE(word->matchesInString("ab", NSMatchingWithTransparentBounds, NSMakeRange(1, 1)).empty());
}

TEST(NSRegularExpression, APatternThatDoesNotCompileIsAnError) {
    for (const char* pattern : {"(", "a)", "[z-a]", "*", "\\", "(?<name", "a{2,1}"}) {
        SCOPED_TRACE(pattern);
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(NSRegularExpression::make(pattern, 0, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(error->code(), NSFormattingError);
        EXPECT_EQ((*error->userInfo())[NSInvalidValueKey].stringValue(), pattern);
    }
}

TEST(NSRegularExpression, AnEscapedPatternMatchesItsTextLiterally) {
    const std::string text = "a.b*c?d+e[f]g(h)i{j}k^l$m|n\\o/p-q#r s";
    std::string escaped = NSRegularExpression::escapedPatternForString(text);
    EXPECT_EQ(NSRegularExpression::escapedPatternForString("a.b"), "a\\.b");
    auto expression = NSRegularExpression::make(escaped);
    ASSERT_TRUE(expression) << escaped;
    EXPECT_EQ(allRanges(expression->matchesInString("x" + text + text, 0, kWhole)),
              (std::vector<NSRange>{{1, text.size()}, {1 + text.size(), text.size()}}));
    EXPECT_TRUE(expression->matchesInString("a-b*c", 0, kWhole).empty());
}
