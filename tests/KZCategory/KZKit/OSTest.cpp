#include "KZKit/OS.h"

#include "Testing/MachineTest.h"

using namespace mac;
using kz::OS;

class OSTest : public mac::test::MachineTest {};

TEST_F(OSTest, VersionTextsAgainstTheRunningRelease) {
    machine().setOSVersion({15, 3, 1});
    struct Case {
        std::string version;
        bool sameOrLater;
    };
    std::vector<Case> cases{
        {"15.3", true},     {"15.3.1", true},  {"15.3.2", false}, {"15.4", false},   {"16", false},      {"10.15", true},
        {"14.a.2", true},   {"15.3.1.7", true}, {"15.3.1.99", true}, {"..15..3..", true}, {"+15.3", true}, {"15.x.4", false},
        {"", false},        {"beta", false},   {"a.b.c", false},  {"...", false},    {"15 .3", true},   {"١٥.٣", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(OS::sameOrLater(c.version), c.sameOrLater);
    }
    struct Range {
        std::string min, max;
        bool inside;
    };
    std::vector<Range> ranges{
        {"15.3", "15.3", false}, {"10", "999", true},      {"15.0", "15.3", false}, {"15.3", "15.4", true},
        {"15.3.1", "15.3.2", true}, {"15.0", "15.3.1", false}, {"", "999", false},   {"10", "beta", false},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.min + " .. " + r.max);
        EXPECT_EQ(OS::between(r.min, r.max), r.inside);
    }
}

TEST_F(OSTest, ReleaseFactsAreWorkedOutOncePerLaunch) {
    machine().setOSVersion({15, 1, 0});
    EXPECT_FALSE(OS::is26OrLater());
    EXPECT_EQ(OS::currentVersion(), "15.1.0");
    machine().setOSVersion({26, 0, 0});
    EXPECT_FALSE(OS::is26OrLater()) << "kept for the rest of the launch";
    EXPECT_EQ(OS::currentVersion(), "15.1.0");
    relaunch();
    machine().setOSVersion({26, 0, 0});
    EXPECT_TRUE(OS::is26OrLater());
    EXPECT_EQ(OS::currentVersion(), "26.0.0");
}

TEST(OperatingSystemVersion, ComparesMajorThenMinorThenPatch) {
    using kz::operator==, kz::operator<, kz::operator<=, kz::operator>, kz::operator>=;
    struct Case {
        OperatingSystemVersion a, b;
        int order;  // -1 a < b, 0 equal, 1 a > b
    };
    std::vector<Case> cases{
        {{15, 3, 1}, {15, 3, 1}, 0}, {{15, 3, 0}, {15, 3, 1}, -1}, {{15, 2, 9}, {15, 3, 0}, -1},
        {{14, 9, 9}, {15, 0, 0}, -1}, {{26, 0, 0}, {15, 7, 3}, 1},  {{15, 10, 0}, {15, 9, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a <= c.b, c.order <= 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.a >= c.b, c.order >= 0);
    }
}
