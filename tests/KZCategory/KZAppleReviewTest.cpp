#include "KZAppleReview.h"

#include "Dispatch/Clock.h"
#include "Sim/RegionSettings.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZAppleReview;

namespace {

// 2025-03-01 00:00:00 UTC, which is 08:00 in Shanghai.
constexpr double kMarchFirst = 1740787200;

class KZAppleReviewTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Clock::useVirtualTime(kMarchFirst);
        // The window is read in Shanghai time whatever the machine's zone.
        sim::RegionSettings::shared().setTimeZoneIdentifier("America/Los_Angeles");
    }
};

}  // namespace

TEST_F(KZAppleReviewTest, NothingIsUnderReviewBeforeAWindowIsSet) { EXPECT_FALSE(KZAppleReview::isReviewing()); }

TEST_F(KZAppleReviewTest, TheWindowExcludesItsBoundaries) {
    KZAppleReview::set("2025-03-01 08:00:00", "2025-03-01 08:00:10");
    EXPECT_FALSE(KZAppleReview::isReviewing()) << "now is the begin";
    runFor(1);
    EXPECT_TRUE(KZAppleReview::isReviewing());
    runFor(8);
    EXPECT_TRUE(KZAppleReview::isReviewing());
    runFor(1);
    EXPECT_FALSE(KZAppleReview::isReviewing()) << "now is the end";
    runFor(1);
    EXPECT_FALSE(KZAppleReview::isReviewing());
}

TEST_F(KZAppleReviewTest, TextsThatDoNotReadClearTheirDate) {
    struct Case {
        std::string begin, end;
    };
    std::vector<Case> cases{
        {"2025-03-01T07:00:00", "2025-03-02 08:00:00"},  // a T between date and time
        {"2025-02-30 07:00:00", "2025-03-02 08:00:00"},  // no such day
        {"2025-03-01 07:00:00", "2025-03-02 08:00"},
        {"", ""},
        {"2025-03-02 08:00:00", "2025-02-28 08:00:00"},  // ends before it begins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begin + " / " + c.end);
        KZAppleReview::set("2025-02-01 00:00:00", "2025-04-01 00:00:00");
        ASSERT_TRUE(KZAppleReview::isReviewing());
        KZAppleReview::set(c.begin, c.end);
        EXPECT_FALSE(KZAppleReview::isReviewing());
    }
}

TEST_F(KZAppleReviewTest, ANewLaunchForgetsTheWindow) {
    KZAppleReview::set("2025-02-01 00:00:00", "2025-04-01 00:00:00");
    EXPECT_TRUE(KZAppleReview::isReviewing());
    relaunch();
    EXPECT_FALSE(KZAppleReview::isReviewing());
}

TEST(KZAppleReviewDates, AreOptionalAndReplaceable) {
    KZAppleReview review;
    EXPECT_FALSE(review.beginDate());
    EXPECT_FALSE(review.endDate());
    review.setBeginDate(Date::fromUnix(kMarchFirst));
    EXPECT_DOUBLE_EQ(review.beginDate()->timeIntervalSince1970(), kMarchFirst);
    review.setBeginDate(std::nullopt);
    EXPECT_FALSE(review.beginDate());
}
