#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace mac {

// Blocks for the main queue that change what windows show, landed a bounded amount per turn of the
// main run loop. Each turn ends with the windows' commit (RunLoop's pass observers), so work that
// arrives together (a panel's pictures, say) is drawn over a few short frames instead of one long
// one. Rules:
// - Blocks run on the main thread in the order they were sent.
// - Each block has a cost (pixels, as a rule); a turn runs blocks until the next one would take it
//   over its budget, and always at least one, so every block runs and a costly one is never stuck.
// - A reset of the main loop drops what waits here with the loop's own blocks.
// Any thread may send.
class PacedMainQueue {
public:
    explicit PacedMainQueue(std::uint64_t budgetPerTurn);
    void async(std::uint64_t cost, std::function<void()> block);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace mac
