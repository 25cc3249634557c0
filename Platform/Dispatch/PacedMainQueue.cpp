#include "Dispatch/PacedMainQueue.h"

#include <deque>
#include <mutex>

#include "Dispatch/RunLoop.h"

namespace mac {

struct PacedMainQueue::State {
    struct Entry {
        std::uint64_t cost;
        std::function<void()> block;
    };
    explicit State(std::uint64_t b) : budget(b) {}
    const std::uint64_t budget;
    std::mutex mutex;
    std::deque<Entry> waiting;
    bool turnPosted = false;  // a turn is on the main queue
};

namespace {
void postTurn(const std::shared_ptr<PacedMainQueue::State>& state);

// One turn: the blocks that fit the budget, then the next turn for what is left.
void runTurn(const std::shared_ptr<PacedMainQueue::State>& state) {
    std::uint64_t spent = 0;
    bool first = true;
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard lock(state->mutex);
            if (state->waiting.empty()) {
                state->turnPosted = false;
                return;
            }
            auto& next = state->waiting.front();
            if (!first && next.cost > state->budget - spent) break;
            spent += std::min(next.cost, state->budget - spent);
            block = std::move(next.block);
            state->waiting.pop_front();
        }
        first = false;
        if (block) block();
    }
    postTurn(state);
}

void postTurn(const std::shared_ptr<PacedMainQueue::State>& state) {
    // A turn the loop drops unrun (a reset) drops what waits for it.
    struct Turn {
        std::shared_ptr<PacedMainQueue::State> state;
        bool ran = false;
        ~Turn() {
            if (ran) return;
            std::deque<PacedMainQueue::State::Entry> dropped;  // let go outside the lock: a block's captures may send again
            std::lock_guard lock(state->mutex);
            dropped.swap(state->waiting);
            state->turnPosted = false;
        }
    };
    auto turn = std::make_shared<Turn>();
    turn->state = state;
    RunLoop::main().perform([turn] {
        turn->ran = true;
        runTurn(turn->state);
    });
}
}  // namespace

PacedMainQueue::PacedMainQueue(std::uint64_t budgetPerTurn) : state_(std::make_shared<State>(budgetPerTurn)) {}

void PacedMainQueue::async(std::uint64_t cost, std::function<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back({cost, std::move(block)});
        if (state_->turnPosted) return;
        state_->turnPosted = true;
    }
    postTurn(state_);
}

}  // namespace mac
