#include "KZAppRating.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include "AppKit/NSWorkspace.h"
#include "Dispatch/Clock.h"
#include "Foundation/NSUserDefaults.h"
#include "Sim/ReviewPrompts.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZAppRating;

namespace {

constexpr double kDay = 86400;
constexpr double kDelay = 2;

class KZAppRatingTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        bundle = runAsBundle("com.example.rated");
        installReceipt();
    }
    void installReceipt() {
        std::string receipt = host(bundle + "/Contents/_MASReceipt/receipt");
        std::filesystem::create_directories(std::filesystem::path(receipt).parent_path());
        std::ofstream(receipt) << "receipt";
    }
    // One launch of the application: it counts, then the main loop runs past the delay.
    void launch(std::int64_t minExecCount, std::int64_t daysSinceFirstLaunch = 0, std::int64_t daysSinceLastPrompt = 0) {
        KZAppRating::showWith("5550102938", minExecCount, daysSinceFirstLaunch, daysSinceLastPrompt, kDelay);
        runFor(kDelay + 0.1);
    }
    Dictionary stored() { return defaults()->dictionaryForKey("KZAppRating").value_or(Dictionary{{"missing", true}}); }
    std::int64_t count() { return stored()["AppRateExecCount"].integerValue(); }
    std::size_t prompts() { return sim::ReviewPrompts::shared().requests().size(); }
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

    std::string bundle;
};

}  // namespace

TEST_F(KZAppRatingTest, CountsLaunchesUntilEnoughThenPromptsAfterTheDelay) {
    double start = Clock::wallTime();
    launch(3);
    launch(3);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(prompts(), 0u);
    EXPECT_DOUBLE_EQ(stored()["AppRateFirstLaunchTime"].doubleValue(), start);

    KZAppRating::showWith("5550102938", 3, 0, 0, kDelay);
    double decision = Clock::wallTime();
    EXPECT_EQ(count(), 3);
    runFor(kDelay - 0.1);
    EXPECT_EQ(prompts(), 0u) << "the prompt waits for its delay";
    runFor(0.2);
    ASSERT_EQ(prompts(), 1u);
    EXPECT_EQ(sim::ReviewPrompts::shared().requests()[0].bundleIdentifier, "com.example.rated");
    EXPECT_EQ(count(), 0);
    EXPECT_DOUBLE_EQ(stored()["AppRateLastShowTime"].doubleValue(), decision + kDelay);
    EXPECT_DOUBLE_EQ(stored()["AppRateFirstLaunchTime"].doubleValue(), start) << "written once";
    EXPECT_TRUE(NSWorkspace::shared()->openedURLs().empty());
}

TEST_F(KZAppRatingTest, WaitsForTheDaysSinceTheFirstLaunchAndSinceTheLastPrompt) {
    launch(1, 2, 3);
    EXPECT_EQ(prompts(), 0u);
    runFor(1.5 * kDay);
    launch(1, 2, 3);
    EXPECT_EQ(prompts(), 0u) << "a day and a half is not two days";
    runFor(0.5 * kDay);
    launch(1, 2, 3);
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(count(), 0);

    // The next prompt needs three days from the moment the last one was due.
    double due = stored()["AppRateLastShowTime"].doubleValue() + 3 * kDay;
    runFor(due - Clock::wallTime() - 1);
    launch(1, 2, 3);
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(count(), 1);
    runFor(due - Clock::wallTime());
    launch(1, 2, 3);
    EXPECT_EQ(prompts(), 2u);
}

TEST_F(KZAppRatingTest, WithoutDayThresholdsEveryLaunchThatReachesTheCountPrompts) {
    for (int i = 0; i < 3; ++i) launch(1);
    EXPECT_EQ(prompts(), 3u);
    launch(2);
    EXPECT_EQ(prompts(), 3u);
    launch(2);
    EXPECT_EQ(prompts(), 4u);
}

TEST_F(KZAppRatingTest, AFirstLaunchTimeOfZeroOrOfAnotherTypeRestartsTheWait) {
    for (const Value& stale : {Value(0.0), Value("1797325200"), Value(Array{})}) {
        SCOPED_TRACE(stale.description());
        defaults()->setObject(Dictionary{{"AppRateFirstLaunchTime", stale}, {"AppRateExecCount", "7"}}, "KZAppRating");
        launch(1, 1);
        EXPECT_EQ(prompts(), 0u) << "the wait starts again now";
        EXPECT_EQ(stored()["AppRateExecCount"], Value(1)) << "a count that is no integer counts as none";
        EXPECT_DOUBLE_EQ(stored()["AppRateFirstLaunchTime"].doubleValue(), Clock::wallTime() - kDelay - 0.1);
    }
    defaults()->setObject("not a dictionary", "KZAppRating");
    launch(5);
    EXPECT_EQ(count(), 1);
}

TEST_F(KZAppRatingTest, AStoredCountAtItsLimitStaysThereAndADamagedOneCountsAsNone) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        Value stored;
        std::int64_t counted;
    };
    const std::vector<Case> cases{
        {kMax, kMax}, {kMax - 1, kMax}, {std::int64_t{-1}, 1}, {std::numeric_limits<std::int64_t>::min(), 1},
        {std::numeric_limits<std::uint64_t>::max(), 1}, {2.5, 1}, {Data{1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description());
        defaults()->setObject(Dictionary{{"AppRateExecCount", c.stored}}, "KZAppRating");
        KZAppRating::showWith("5550102938", 2, 0, 0, kDelay);
        EXPECT_EQ(stored()["AppRateExecCount"], Value(c.counted));
        runFor(kDelay + 0.1);
    }
    EXPECT_EQ(prompts(), 2u) << "only the counts at their limit reach the threshold";
}

TEST_F(KZAppRatingTest, BeforeMacOS15TheStoresWriteReviewPageOpens) {
    machine().setOSVersion({14, 7, 0});
    launch(1);
    EXPECT_EQ(prompts(), 0u);
    ASSERT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(NSWorkspace::shared()->openedURLs()[0].absoluteString(), "itms-apps://apps.apple.com/app/id5550102938?action=write-review");
    machine().setOSVersion({15, 0, 0});
    launch(1);
    EXPECT_EQ(prompts(), 1u);
}

TEST_F(KZAppRatingTest, ThePromptWritesTheStateItKeptWhenItWasScheduled) {
    KZAppRating::showWith("5550102938", 1, 0, 0, kDelay);
    defaults()->setObject(Dictionary{{"AppRateExecCount", 40}, {"extra", true}}, "KZAppRating");
    runFor(kDelay + 0.1);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(stored().contains("extra"));
    EXPECT_TRUE(stored().contains("AppRateFirstLaunchTime"));
}

TEST_F(KZAppRatingTest, CopiesWithoutAStoreReceiptNeitherCountNorPrompt) {
    std::filesystem::remove(host(bundle + "/Contents/_MASReceipt/receipt"));
    for (int i = 0; i < 3; ++i) launch(1);
    EXPECT_TRUE(defaults()->objectForKey("KZAppRating").isNull());
    EXPECT_EQ(prompts(), 0u);
    // A folder where the receipt belongs is no receipt either.
    std::filesystem::create_directories(host(bundle + "/Contents/_MASReceipt/receipt"));
    launch(1);
    EXPECT_TRUE(defaults()->objectForKey("KZAppRating").isNull());
}
