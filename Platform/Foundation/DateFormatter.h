#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unicode/uversion.h>

#include "ObjC/Date.h"
#include "Foundation/NSLocale.h"
#include "Foundation/TimeZone.h"
#include "ObjC/NSObject.h"

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace mac {

// Dates to text and back with a fixed pattern ("yyyy-MM-dd HH:mm:ss"), over ICU. Parsing is strict,
// as Foundation's is: the whole text must fit the pattern (nothing may follow it) and name a date
// that exists (no 30 February, no hour 24). Fields the pattern lacks come from 1 January 2000,
// 00:00:00 in the formatter's zone. Safe to use from several threads.
class DateFormatter : public NSObject {
    MAC_OBJECT(DateFormatter)
public:
    static std::shared_ptr<DateFormatter> make() { return alloc<DateFormatter>(); }
    ~DateFormatter() override;

    std::string dateFormat() const;
    void setDateFormat(std::string format);
    // Absent: the user's current locale, as of the formatter's first use.
    std::shared_ptr<NSLocale> locale() const;
    void setLocale(std::shared_ptr<NSLocale> locale);
    // Absent: the machine's current zone, as of the formatter's first use.
    TimeZone timeZone() const;
    void setTimeZone(std::optional<TimeZone> zone);

    // The empty text for a moment ICU cannot represent or a pattern it refuses.
    std::string string(const Date& date) const;
    std::optional<Date> date(const std::string& text) const;

private:
    DateFormatter();
    // The ICU formatter for the current settings; called with the lock held.
    icu::SimpleDateFormat* formatter() const;
    void settingsChanged();

    mutable std::mutex mutex_;
    std::string format_;
    std::shared_ptr<NSLocale> locale_;
    std::optional<TimeZone> timeZone_;
    mutable std::unique_ptr<icu::SimpleDateFormat> formatter_;
    mutable bool formatterFailed_ = false;
};

}  // namespace mac
