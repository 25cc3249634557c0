#include "Sim/Permissions.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"

using namespace mac;
using Kind = sim::Permissions::Kind;

class PermissionsTest : public test::MachineTest {
protected:
    sim::Permissions& permissions() { return sim::Permissions::shared(); }
};

TEST_F(PermissionsTest, ChangesAreAnnouncedOnceAndOnlyWhenTheyChangeSomething) {
    std::vector<std::pair<Kind, bool>> heard;
    int token = permissions().addObserver([&](Kind kind, bool granted) { heard.emplace_back(kind, granted); });
    permissions().setGranted(Kind::screenRecording, true);
    permissions().setGranted(Kind::screenRecording, true);  // already granted: nothing to tell
    permissions().setGranted(Kind::accessibility, false);   // never granted: nothing either
    permissions().setGranted(Kind::screenRecording, false);
    EXPECT_TRUE((heard == std::vector<std::pair<Kind, bool>>{{Kind::screenRecording, true}, {Kind::screenRecording, false}}));
    EXPECT_FALSE(permissions().isGranted(Kind::screenRecording));
    permissions().removeObserver(token);
    permissions().setGranted(Kind::fullDiskAccess, true);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PermissionsTest, AnObserverMayChangeAPermissionFromItsCallback) {
    // The store's lock is not held while observers run.
    permissions().addObserver([&](Kind kind, bool granted) {
        if (kind == Kind::accessibility && granted) permissions().setGranted(Kind::screenRecording, true);
    });
    permissions().setGranted(Kind::accessibility, true);
    EXPECT_TRUE(permissions().isGranted(Kind::screenRecording));
}

TEST_F(PermissionsTest, AResetForgetsGrantsRequestsAndStateObserversButKeepsWiring) {
    int state = 0, wiring = 0;
    permissions().addObserver([&](Kind, bool) { ++state; });
    int kept = permissions().addObserver([&](Kind, bool) { ++wiring; }, true);
    permissions().setGranted(Kind::fullDiskAccess, true);
    permissions().recordRequest(Kind::screenRecording, "CGRequestScreenCaptureAccess");
    machine().reset();
    EXPECT_FALSE(permissions().isGranted(Kind::fullDiskAccess));
    EXPECT_TRUE(permissions().requests().empty());
    permissions().setGranted(Kind::accessibility, true);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(wiring, 2);
    permissions().removeObserver(kept);
}

TEST_F(PermissionsTest, RequestsAreKeptInOrder) {
    permissions().recordRequest(Kind::accessibility, "AXIsProcessTrustedWithOptions");
    permissions().recordRequest(Kind::screenRecording, "CGWindowListCreateImage");
    EXPECT_EQ(permissions().requests(), (std::vector<sim::Permissions::Request>{{Kind::accessibility, "AXIsProcessTrustedWithOptions"},
                                                                                {Kind::screenRecording, "CGWindowListCreateImage"}}));
}

TEST_F(PermissionsTest, NamesReadBack) {
    for (Kind kind : {Kind::accessibility, Kind::screenRecording, Kind::fullDiskAccess}) EXPECT_EQ(sim::Permissions::kindNamed(sim::Permissions::name(kind)), kind);
    EXPECT_EQ(sim::Permissions::kindNamed("camera"), std::nullopt);
}
