#include "StoreKit/SKStoreReviewController.h"

#include "Dispatch/Clock.h"
#include "Foundation/NSBundle.h"
#include "Sim/ReviewPrompts.h"

namespace mac {

void SKStoreReviewController::requestReview() {
    auto bundle = NSBundle::main();
    sim::ReviewPrompts::shared().record({bundle ? bundle->bundleIdentifier().value_or("") : "", Clock::wallTime()});
}

}  // namespace mac
