#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ObjC/Date.h"
#include "Foundation/NSLocale.h"
#include "Foundation/TimeZone.h"
#include "ObjC/NSObject.h"

namespace mac {

// Dates from texts in a fixed pattern ("yyyy-MM-dd"), through ICU. Reading is strict, as
// Foundation's is: the whole text must match and impossible dates are refused.
class DateFormatter : public NSObject {
    MAC_OBJECT(DateFormatter)
public:
    static std::shared_ptr<DateFormatter> make() { return alloc<DateFormatter>(); }

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string format) { dateFormat_ = std::move(format); }
    // Absent: the current locale and "UTC".
    void setLocale(std::shared_ptr<NSLocale> locale) { locale_ = std::move(locale); }
    void setTimeZone(std::optional<TimeZone> zone) { timeZone_ = std::move(zone); }

    std::optional<Date> dateFromString(const std::string& text) const;

private:
    DateFormatter() = default;

    std::string dateFormat_;
    std::shared_ptr<NSLocale> locale_;
    std::optional<TimeZone> timeZone_;
};

}  // namespace mac
