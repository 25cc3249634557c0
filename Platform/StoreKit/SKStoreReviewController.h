#pragma once

namespace mac {

// StoreKit's review request: asks the system for its in-application rating prompt for the main
// bundle's application. The system decides whether and when a prompt shows; the request is recorded
// on the machine (sim::ReviewPrompts) with the current time.
class SKStoreReviewController {
public:
    SKStoreReviewController() = delete;
    static void requestReview();
};

}  // namespace mac
