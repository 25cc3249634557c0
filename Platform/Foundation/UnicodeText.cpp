#include "Foundation/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mac {

std::string UppercaseString(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string LowercaseString(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string StringFromUTF16(const std::u16string& units) {
    std::string out;
    icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

}  // namespace mac
