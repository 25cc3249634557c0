#include "Foundation/DateFormatter.h"

#include <unicode/calendar.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace mac {

MAC_OBJECT_IMPL(DateFormatter, NSObject)

namespace {
// The longest run of digits a date text holds: every field abutting, from a four-digit year down to
// nanoseconds. ICU divides by an overflowed power of ten when a fractional-second field reads 35
// digits or more, so longer runs are refused before ICU sees them.
constexpr int kMaxDigitRun = 23;

bool hasLongDigitRun(const icu::UnicodeString& text) {
    int run = 0;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        run = u_isdigit(text.char32At(i)) ? run + 1 : 0;
        if (run > kMaxDigitRun) return true;
    }
    return false;
}
}  // namespace

DateFormatter::DateFormatter() = default;
DateFormatter::~DateFormatter() = default;

void DateFormatter::settingsChanged() {
    formatter_.reset();
    formatterFailed_ = false;
}

std::string DateFormatter::dateFormat() const {
    std::lock_guard lock(mutex_);
    return format_;
}

void DateFormatter::setDateFormat(std::string format) {
    std::lock_guard lock(mutex_);
    format_ = std::move(format);
    settingsChanged();
}

std::shared_ptr<NSLocale> DateFormatter::locale() const {
    std::lock_guard lock(mutex_);
    return locale_ ? locale_ : NSLocale::currentLocale();
}

void DateFormatter::setLocale(std::shared_ptr<NSLocale> locale) {
    std::lock_guard lock(mutex_);
    locale_ = std::move(locale);
    settingsChanged();
}

TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(mutex_);
    return timeZone_.value_or(TimeZone::current());
}

void DateFormatter::setTimeZone(std::optional<TimeZone> zone) {
    std::lock_guard lock(mutex_);
    timeZone_ = std::move(zone);
    settingsChanged();
}

icu::SimpleDateFormat* DateFormatter::formatter() const {
    if (formatter_ || formatterFailed_) return formatter_.get();
    UErrorCode status = U_ZERO_ERROR;
    auto locale = locale_ ? locale_ : NSLocale::currentLocale();
    auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(format_),
                                                             icu::Locale(locale->localeIdentifier().c_str()), status);
    if (U_FAILURE(status)) {
        formatterFailed_ = true;
        return nullptr;
    }
    formatter->adoptTimeZone(timeZone_.value_or(TimeZone::current()).icuZone().release());
    // ICU is lenient by default: it would take 30 February as 1 March and blanks or digits in place
    // of the pattern's literals.
    formatter->setLenient(false);
    formatter_ = std::move(formatter);
    return formatter_.get();
}

std::string DateFormatter::string(const Date& date) const {
    auto udate = ICUDateFromDate(date);
    std::lock_guard lock(mutex_);
    icu::SimpleDateFormat* f = formatter();
    if (!f || !udate) return {};
    icu::UnicodeString text;
    f->format(*udate, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> DateFormatter::date(const std::string& text) const {
    std::lock_guard lock(mutex_);
    icu::SimpleDateFormat* f = formatter();
    if (!f || format_.empty()) return std::nullopt;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    if (hasLongDigitRun(unicode)) return std::nullopt;
    std::unique_ptr<icu::Calendar> calendar(f->getCalendar()->clone());
    calendar->clear();
    calendar->set(2000, UCAL_JANUARY, 1, 0, 0, 0);
    icu::ParsePosition position(0);
    f->parse(unicode, *calendar, position);
    // ICU stops where the pattern ends; Foundation wants the whole text.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UDate udate = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    Date parsed = DateFromICUDate(udate);
    if (!ICUDateFromDate(parsed)) return std::nullopt;
    return parsed;
}

}  // namespace mac
