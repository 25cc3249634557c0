#include "Foundation/DateFormatter.h"

#include "Foundation/NSUserDefaults.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class DateFormatterTest : public test::MachineTest {};
}  // namespace

TEST_F(DateFormatterTest, ReadsTheWholeTextStrictlyInItsZone) {
    auto formatter = DateFormatter::make();
    formatter->setDateFormat("yyyy-MM-dd");
    formatter->setLocale(NSLocale::make("en_US_POSIX"));
    formatter->setTimeZone(TimeZone::make("Asia/Shanghai"));
    // Midnight in Shanghai is 16:00 UTC the day before.
    EXPECT_EQ(formatter->dateFromString("2026-12-15"), Date::fromUnix(1797292800.0 - 8 * 3600));
    for (const char* text : {"2026-02-30", "2026-13-01", "2026-12-15 10:00", "2026-12-15x", "15.12.2026", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(formatter->dateFromString(text));
    }
    formatter->setTimeZone(std::nullopt);  // UTC
    EXPECT_EQ(formatter->dateFromString("2026-12-15"), Date::fromUnix(1797292800.0));
    EXPECT_FALSE(TimeZone::make("Mars/Olympus_Mons"));
}

TEST_F(DateFormatterTest, TheCurrentLocaleFollowsTheUsersRegionSetting) {
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "en_US");
    NSUserDefaults::standardUserDefaults()->setObject("zh_CN", "AppleLocale");
    EXPECT_EQ(NSLocale::currentLocale()->regionCode(), "CN");
    EXPECT_FALSE(NSLocale::make("en")->regionCode());
}
