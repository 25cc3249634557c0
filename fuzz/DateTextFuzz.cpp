// Date texts from outside, read with the kit's patterns. The first byte picks the pattern and the
// time zone; the rest is the text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/DateFormatter.h"
#include "FuzzTarget.h"
#include "KZKit/Date+KZ.h"

namespace {
constexpr std::array<const char*, 6> kPatterns{"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "HH:mm", "yyyy/MM/dd EEEE", "yy-M-d H:m:s.SSS", "EEEE"};
constexpr std::array<const char*, 3> kZones{"Asia/Shanghai", "Europe/Berlin", "UTC"};
}  // namespace

ZORVO_FUZZ_TARGET(DateText) {
    if (size == 0) return 0;
    const char* pattern = kPatterns[data[0] % kPatterns.size()];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    kz::date(text, pattern, data[0] & 0x80);

    auto formatter = mac::DateFormatter::make();
    formatter->setLocale(mac::NSLocale::make("en_US_POSIX"));
    formatter->setDateFormat(pattern);
    formatter->setTimeZone(*mac::TimeZone::make(kZones[(data[0] >> 3) % kZones.size()]));
    if (auto parsed = formatter->date(text)) {
        // A date read whole from the full pattern writes back to a text that reads as the same date.
        std::string written = formatter->string(*parsed);
        if (data[0] % kPatterns.size() == 0 && formatter->date(written) != parsed) std::abort();
    }
    return 0;
}
