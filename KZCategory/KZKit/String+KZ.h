#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AppKit/NSFont.h"
#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSRange.h"

namespace kz {

// The kit's text helpers. Texts are UTF-8; ranges and offsets count UTF-16 units, as NSString does.
// Each returns a new value.

// The main bundle's text for the key from its default strings table; the key itself when no table
// has it. The comment changes nothing.
std::string local(const std::string& key);
std::string local(const std::string& key, const std::string& comment);

// The size the text takes in the font, wrapped at `maxWidth` (lines stacked, no height limit):
// the platform's bounding rectangle, fractions kept.
mac::CGSize sizeWith(const std::string& text, mac::CGFloat maxWidth, const mac::NSFontRef& font);

// Without the set's scalars at the start: from the first scalar that is not in the set.
std::string trimmingPrefixCharacters(const std::string& text, const mac::NSCharacterSet& set);
// Without the set's scalars at the end: up to the end of the character (grapheme cluster) that
// holds the last scalar not in the set, so a combining mark of that character stays.
std::string trimmingSuffixCharacters(const std::string& text, const mac::NSCharacterSet& set);
// The same with blanks and tabs (newlines stay) ...
std::string trimmingPrefixWhitespace(const std::string& text);
std::string trimmingSuffixWhitespace(const std::string& text);
// ... and with blanks, tabs and line ends.
std::string trimmingSuffixWhitespaceAndNewline(const std::string& text);

// The ranges of every match in the whole text, each match's whole range followed by one per capture
// group (NSNotFound for a group that took no part). Empty when the pattern does not compile.
std::vector<mac::NSRange> match(const std::string& text, const std::string& pattern, std::uint64_t options = 0);
// Every occurrence of `part`, found literally, left to right and without overlap.
std::vector<mac::NSRange> rangesOf(const std::string& text, const std::string& part);

// The UTF-16 units of the range, those from the offset to the end, and those before the offset.
// Outside the text they are cut at its end.
std::string substring(const std::string& text, mac::NSRange range);
std::string substring(const std::string& text, mac::NSUInteger from);
std::string substringTo(const std::string& text, mac::NSUInteger to);

}  // namespace kz
