#include "KZKit/String+KZ.h"

#include <algorithm>
#include <limits>

#include "AppKit/NSStringDrawing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/UnicodeText.h"

namespace kz {

std::string local(const std::string& key) { return mac::NSBundle::main()->localizedStringForKey(key, "", ""); }

std::string local(const std::string& key, const std::string&) { return local(key); }

mac::CGSize sizeWith(const std::string& text, mac::CGFloat maxWidth, const mac::NSFontRef& font) {
    mac::NSStringAttributes attributes;
    attributes.font = font;
    return mac::boundingRectWithSize(text, {maxWidth, std::numeric_limits<mac::CGFloat>::max()},
                                     mac::NSStringDrawingUsesLineFragmentOrigin, attributes)
        .size;
}

std::string trimmingPrefixCharacters(const std::string& text, const mac::NSCharacterSet& set) {
    return text.substr(set.leadingMembersEnd(text));
}

std::string trimmingSuffixCharacters(const std::string& text, const mac::NSCharacterSet& set) {
    std::size_t end = set.trailingMembersStart(text);
    if (end == 0) return "";
    auto boundaries = mac::GraphemeBoundaries(text);
    return text.substr(0, *std::lower_bound(boundaries.begin(), boundaries.end(), end));
}

std::string trimmingPrefixWhitespace(const std::string& text) {
    return trimmingPrefixCharacters(text, mac::NSCharacterSet::whitespaceCharacterSet());
}

std::string trimmingSuffixWhitespace(const std::string& text) {
    return trimmingSuffixCharacters(text, mac::NSCharacterSet::whitespaceCharacterSet());
}

std::string trimmingSuffixWhitespaceAndNewline(const std::string& text) {
    return trimmingSuffixCharacters(text, mac::NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

std::vector<mac::NSRange> match(const std::string& text, const std::string& pattern, std::uint64_t options) {
    std::vector<mac::NSRange> ranges;
    auto expression = mac::NSRegularExpression::make(pattern, options);
    if (!expression) return ranges;
    for (const auto& found : expression->matchesInString(text, 0, mac::NSMakeRange(0, mac::UTF16Length(text))))
        for (mac::NSUInteger group = 0; group < found.numberOfRanges(); ++group) ranges.push_back(found.rangeAtIndex(group));
    return ranges;
}

std::vector<mac::NSRange> rangesOf(const std::string& text, const std::string& part) {
    return match(text, mac::NSRegularExpression::escapedPatternForString(part));
}

std::string substring(const std::string& text, mac::NSRange range) { return mac::substringWithRange(text, range); }

std::string substring(const std::string& text, mac::NSUInteger from) { return mac::substringFromIndex(text, from); }

std::string substringTo(const std::string& text, mac::NSUInteger to) { return mac::substringToIndex(text, to); }

}  // namespace kz
