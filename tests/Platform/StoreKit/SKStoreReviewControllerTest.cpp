#include "StoreKit/SKStoreReviewController.h"

#include "Dispatch/Clock.h"
#include "Sim/ReviewPrompts.h"
#include "Testing/MachineTest.h"

using namespace mac;

class SKStoreReviewControllerTest : public test::MachineTest {};

TEST_F(SKStoreReviewControllerTest, RequestsAreRecordedForTheMainBundleWithTheirTime) {
    runAsBundle("com.example.rated");
    SKStoreReviewController::requestReview();
    runFor(60);
    SKStoreReviewController::requestReview();
    auto requests = sim::ReviewPrompts::shared().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bundleIdentifier, "com.example.rated");
    EXPECT_DOUBLE_EQ(requests[1].time - requests[0].time, 60);
    EXPECT_DOUBLE_EQ(requests[1].time, Clock::wallTime());
    machine().reset();
    EXPECT_TRUE(sim::ReviewPrompts::shared().requests().empty());
}
