#include "KZKit/FourCharCode.h"

#include <gtest/gtest.h>

TEST(FourCharCode, ShiftsTheBytesInFromTheRight) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    std::vector<Case> cases{{"ssvl", 0x7373766C}, {"KZHK", 0x4B5A484B}, {"", 0}, {"a", 0x61}, {"xssvl", 0x7373766C}, {"é", 0xC3A9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kz::fourCharCode(c.text), c.code);
    }
}
