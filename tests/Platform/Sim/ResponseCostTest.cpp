#include "Sim/ResponseCost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Testing/MachineTest.h"

using namespace mac;
using CostKind = sim::ResponseCost::Kind;

class ResponseCostTest : public test::MachineTest {
protected:
    sim::ResponseCost& costs() { return sim::ResponseCost::shared(); }
};

TEST_F(ResponseCostTest, CostsAreKeptPerKindAndUnusableOnesCountAsNothing) {
    struct Case {
        double set, kept;
    };
    const std::vector<Case> cases{
        {0.0002, 0.0002}, {0, 0}, {-1, 0}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        costs().set(CostKind::accessibilityCall, c.set);
        EXPECT_EQ(costs().get(CostKind::accessibilityCall), c.kept);
        EXPECT_EQ(costs().get(CostKind::windowCapture), 0);
    }
}

TEST_F(ResponseCostTest, AMachineResetTakesEveryCostAway) {
    costs().set(CostKind::accessibilityCall, 0.001);
    costs().set(CostKind::windowCapture, 0.002);
    machine().reset();
    EXPECT_EQ(costs().get(CostKind::accessibilityCall), 0);
    EXPECT_EQ(costs().get(CostKind::windowCapture), 0);
}
