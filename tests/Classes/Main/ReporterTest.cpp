#include "Main/Reporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using zorvo::Reporter;

TEST(Reporter, NumbersArePrintedAsTheRecordHoldsThem) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {325, "325"},
        {423.5, "423.5"},
        {-80, "-80"},
        {0.1, "0.1"},
        {1e30, "1e+30"},
        {-1.2500000188093328e+32, "-1.2500000188093328e+32"},
        {9.3e18, "9.3e+18"},  // past the largest 64-bit integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = Reporter::numberText(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::stod(text), c.value) << "reads back as the same number";
    }
}
