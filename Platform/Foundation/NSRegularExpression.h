#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSRange.h"
#include "ObjC/NSObject.h"

namespace mac {

enum NSRegularExpressionOptions : std::uint64_t {
    NSRegularExpressionCaseInsensitive = 1 << 0,
    NSRegularExpressionAllowCommentsAndWhitespace = 1 << 1,
    NSRegularExpressionIgnoreMetacharacters = 1 << 2,
    NSRegularExpressionDotMatchesLineSeparators = 1 << 3,
    NSRegularExpressionAnchorsMatchLines = 1 << 4,
    NSRegularExpressionUseUnixLineSeparators = 1 << 5,
    NSRegularExpressionUseUnicodeWordBoundaries = 1 << 6,
};

enum NSMatchingOptions : std::uint64_t {
    NSMatchingReportProgress = 1 << 0,    // for block enumeration only; no effect on the lists
    NSMatchingReportCompletion = 1 << 1,  // likewise
    NSMatchingAnchored = 1 << 2,          // only a match that starts where the searched range starts
    NSMatchingWithTransparentBounds = 1 << 3,
    NSMatchingWithoutAnchoringBounds = 1 << 4,
};

// One match: the whole match first, then one range per capture group of the pattern; a group that
// took no part has the location NSNotFound and length 0.
class NSTextCheckingResult {
public:
    explicit NSTextCheckingResult(std::vector<NSRange> ranges) : ranges_(std::move(ranges)) {}

    NSRange range() const { return rangeAtIndex(0); }
    NSUInteger numberOfRanges() const { return ranges_.size(); }
    // {NSNotFound, 0} past the last group too.
    NSRange rangeAtIndex(NSUInteger index) const;

private:
    std::vector<NSRange> ranges_;
};

// A compiled ICU regular expression. Texts are UTF-8 and every range counts UTF-16 units, as NSString
// does. Immutable, so one object serves any number of threads.
class NSRegularExpression : public NSObject {
    MAC_OBJECT(NSRegularExpression)
public:
    // Empty, with NSFormattingError naming the pattern under NSInvalidValue, when ICU cannot compile it.
    static std::shared_ptr<NSRegularExpression> make(const std::string& pattern, std::uint64_t options = 0,
                                                     std::shared_ptr<NSError>* error = nullptr);
    // The text with a backslash before each character that has a meaning in a pattern.
    static std::string escapedPatternForString(const std::string& text);

    const std::string& pattern() const { return pattern_; }
    std::uint64_t options() const { return options_; }

    // Every match inside `range` (clamped to the text), left to right, without overlap.
    std::vector<NSTextCheckingResult> matchesInString(const std::string& text, std::uint64_t options, NSRange range) const;

    ~NSRegularExpression() override;

private:
    friend class NSPredicate;
    // Whether the pattern matches the whole text (ICU's matches(), which backtracks into every
    // alternative): NSPredicate's MATCHES.
    bool matchesEntireString(const std::string& text) const;
    struct Compiled;
    NSRegularExpression(std::string pattern, std::uint64_t options, std::unique_ptr<Compiled> compiled);

    std::string pattern_;
    std::uint64_t options_;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace mac
