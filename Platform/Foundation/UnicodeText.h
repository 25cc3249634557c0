#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Foundation/NSRange.h"

namespace mac {

// Text conversions Foundation's strings make, through ICU. Case mapping is locale-independent, as
// uppercased()/lowercased() are.
std::string UppercaseString(const std::string& text);
std::string LowercaseString(const std::string& text);
// Whether the bytes are well-formed UTF-8 (overlong forms and surrogates are not).
bool IsValidUTF8(const std::string& bytes);
// UTF-16 units (as Carbon and AppKit hand them out) to UTF-8; unpaired surrogates become U+FFFD.
std::string StringFromUTF16(const std::u16string& units);
// UTF-8 to UTF-16 units; malformed bytes become U+FFFD.
std::u16string UTF16FromString(const std::string& text);
// The text's length in UTF-16 units, as NSString counts it (malformed bytes count as U+FFFD).
std::size_t UTF16Length(const std::string& text);
// The byte offsets at which the text's user-perceived characters (extended grapheme clusters) begin,
// and its end: 0 and the size are always among them, in ascending order.
std::vector<std::size_t> GraphemeBoundaries(const std::string& text);
// The text's first `clusters` user-perceived characters, each keeping at most `marksPerCluster`
// combining marks (a base with endless accents is one character that takes forever to lay out):
// all a label needs that shows no more than that. Looks at a bounded stretch of the text only, so
// it costs the same for a text of any length; bytes that are not UTF-8 pass as they are.
std::string PrefixOfGraphemeClusters(const std::string& text, std::size_t clusters, std::size_t marksPerCluster);

// NSString's substrings by UTF-16 offsets. Offsets and ranges past the end are clamped to it (NSString
// raises there); a cut through a surrogate pair leaves U+FFFD in place of the half.
std::string substringWithRange(const std::string& text, NSRange range);
std::string substringFromIndex(const std::string& text, NSUInteger index);
std::string substringToIndex(const std::string& text, NSUInteger index);

}  // namespace mac
