#include "Foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace mac {

std::optional<TimeZone> TimeZone::make(const std::string& identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(identifier);
}

}  // namespace mac
