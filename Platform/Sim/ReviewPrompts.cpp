#include "Sim/ReviewPrompts.h"

#include "Sim/Machine.h"

namespace mac::sim {

ReviewPrompts& ReviewPrompts::shared() {
    static ReviewPrompts* prompts = new ReviewPrompts();
    return *prompts;
}

ReviewPrompts::ReviewPrompts() {
    Machine::shared().addResetHandler([this] {
        std::lock_guard lock(mutex_);
        requests_.clear();
    });
}

void ReviewPrompts::record(ReviewRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<ReviewRequest> ReviewPrompts::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace mac::sim
