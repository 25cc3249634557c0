#include "Foundation/NSRegularExpression.h"

#include <unicode/regex.h>

#include <algorithm>
#include <string_view>

namespace mac {

MAC_OBJECT_IMPL(NSRegularExpression, NSObject)

namespace {

std::uint32_t icuFlags(std::uint64_t options) {
    std::uint32_t flags = 0;
    if (options & NSRegularExpressionCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & NSRegularExpressionAllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & NSRegularExpressionIgnoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & NSRegularExpressionDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & NSRegularExpressionAnchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & NSRegularExpressionUseUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
    if (options & NSRegularExpressionUseUnicodeWordBoundaries) flags |= UREGEX_UWORD;
    return flags;
}

NSRange groupRange(const icu::RegexMatcher& matcher, int32_t group) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t start = matcher.start(group, status);
    int32_t end = matcher.end(group, status);
    if (U_FAILURE(status) || start < 0) return NSMakeRange(NSNotFound, 0);
    return NSMakeRange(static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start));
}

}  // namespace

NSRange NSTextCheckingResult::rangeAtIndex(NSUInteger index) const {
    return index < ranges_.size() ? ranges_[index] : NSMakeRange(NSNotFound, 0);
}

struct NSRegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

NSRegularExpression::NSRegularExpression(std::string pattern, std::uint64_t options, std::unique_ptr<Compiled> compiled)
    : pattern_(std::move(pattern)), options_(options), compiled_(std::move(compiled)) {}

NSRegularExpression::~NSRegularExpression() = default;

std::shared_ptr<NSRegularExpression> NSRegularExpression::make(const std::string& pattern, std::uint64_t options,
                                                               std::shared_ptr<NSError>* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), icuFlags(options), where, status));
    if (U_FAILURE(status) || !compiled) {
        if (error)
            *error = NSError::make(NSCocoaErrorDomain, NSFormattingError,
                                   Dictionary{{NSInvalidValueKey, Value(pattern)},
                                              {NSLocalizedDescriptionKey, Value("The value “" + pattern + "” is invalid.")}});
        return nullptr;
    }
    return alloc<NSRegularExpression>(pattern, options, std::make_unique<Compiled>(Compiled{std::move(compiled)}));
}

std::string NSRegularExpression::escapedPatternForString(const std::string& text) {
    static constexpr std::string_view special = "\\*?+[(){}^$|./";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(const std::string& text, std::uint64_t options,
                                                                       NSRange range) const {
    std::vector<NSTextCheckingResult> results;
    // The matcher keeps a reference to its input: the text lives until the search is done.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    auto length = static_cast<NSUInteger>(input.length());
    NSUInteger start = std::min(range.location, length);
    NSUInteger end = start + std::min(range.length, length - start);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return results;
    matcher->region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
    matcher->useTransparentBounds(options & NSMatchingWithTransparentBounds);
    matcher->useAnchoringBounds(!(options & NSMatchingWithoutAnchoringBounds));
    auto record = [&] {
        std::vector<NSRange> ranges;
        for (int32_t group = 0; group <= matcher->groupCount(); ++group) ranges.push_back(groupRange(*matcher, group));
        results.emplace_back(std::move(ranges));
    };
    if (options & NSMatchingAnchored) {
        if (matcher->lookingAt(status) && U_SUCCESS(status)) record();
        return results;
    }
    while (matcher->find(status) && U_SUCCESS(status)) record();
    return results;
}

bool NSRegularExpression::matchesEntireString(const std::string& text) const {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return false;
    bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

}  // namespace mac
