#include "ObjC/SharedInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Testing/MachineTest.h"

namespace mac {
namespace {

using SharedInstanceTest = test::MachineTest;

struct Other {};
std::shared_ptr<Other> other() {
    static const SharedInstance<Other> instance([] { return std::make_shared<Other>(); });
    return instance.get();
}

// Its making waits (boundedly) for another thread to fetch a different shared instance.
struct Waiting {
    bool otherGotThrough;
};
std::shared_ptr<Waiting> waiting() {
    static const SharedInstance<Waiting> instance([] {
        auto fetched = std::make_shared<std::promise<void>>();
        auto done = fetched->get_future();
        std::thread([fetched] {
            other();
            fetched->set_value();
        }).detach();
        return std::make_shared<Waiting>(Waiting{done.wait_for(std::chrono::seconds(10)) == std::future_status::ready});
    });
    return instance.get();
}

// Making an instance holds no lock that another thread needs for a different one: making may wait
// for work on other threads, and that work may use other shared instances.
TEST_F(SharedInstanceTest, MakingOneDoesNotHoldBackAnotherThread) { EXPECT_TRUE(waiting()->otherGotThrough); }

}  // namespace
}  // namespace mac
