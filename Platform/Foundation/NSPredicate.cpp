#include "Foundation/NSPredicate.h"

#include <unicode/regex.h>

#include <sstream>

#include "Foundation/UnicodeText.h"

namespace mac {

MAC_OBJECT_IMPL(NSPredicate, NSObject)

std::shared_ptr<NSPredicate> NSPredicate::make(const std::string& format, const std::vector<Value>& arguments) {
    std::istringstream words(format);
    std::string self, matches, placeholder, rest;
    words >> self >> matches >> placeholder >> rest;
    if (UppercaseString(self) != "SELF" || UppercaseString(matches) != "MATCHES" || placeholder != "%@" || !rest.empty())
        return nullptr;
    if (arguments.size() != 1 || !arguments[0].isString()) return nullptr;
    return alloc<NSPredicate>(*arguments[0].string());
}

bool NSPredicate::evaluate(const Value& object) const {
    const std::string* text = object.string();
    if (!text) return false;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern_), 0, where, status));
    if (U_FAILURE(status)) return false;
    // The matcher keeps a reference to its input: the text lives until the match is done.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(*text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status)) return false;
    bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

}  // namespace mac
