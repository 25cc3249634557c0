#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace mac::sim {

// One request an application made for the store's in-application review prompt.
struct ReviewRequest {
    std::string bundleIdentifier;
    double time = 0;  // seconds since 1970
};

// The store's record of review requests on this machine; the system decides whether it shows a
// prompt, so a request is all there is to see. A machine reset clears it.
class ReviewPrompts {
public:
    static ReviewPrompts& shared();

    void record(ReviewRequest request);
    std::vector<ReviewRequest> requests() const;

private:
    ReviewPrompts();

    mutable std::mutex mutex_;
    std::vector<ReviewRequest> requests_;
};

}  // namespace mac::sim
