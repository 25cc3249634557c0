#include "Foundation/DateFormatter.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace mac {

MAC_OBJECT_IMPL(DateFormatter, NSObject)

std::optional<Date> DateFormatter::dateFromString(const std::string& text) const {
    auto locale = locale_ ? locale_ : NSLocale::currentLocale();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(dateFormat_), icu::Locale(locale->localeIdentifier().c_str()), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_ ? timeZone_->identifier() : "UTC")));
    format.setLenient(false);
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    UDate milliseconds = format.parse(input, position);
    // ICU stops at trailing text and calls that a success; Foundation wants the whole text.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return Date::fromUnix(milliseconds / 1000.0);
}

}  // namespace mac
