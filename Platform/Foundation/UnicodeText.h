#pragma once

#include <string>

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

}  // namespace mac
