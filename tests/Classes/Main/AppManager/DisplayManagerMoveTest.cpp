/*
 * Checks DisplayManager::movedIndex, the computation of where the switcher's target goes, against
 * a table of cases. Each case gives the display style, the panel sizes, a flat start index, a
 * signed step and the wrap flag, with the expected index or std::nullopt when nothing moves. No
 * manager instance or simulated machine is involved, so each result depends on the arguments
 * alone.
 */
#include <gtest/gtest.h>

#include "Main/AppManager/DisplayManager.h"

namespace zorvo {
namespace {

// Where the target lands, from the positions and panel sizes alone.
TEST(DisplayManagerMoveTest, TargetLandsWhereTheRowsAndPanelsSay) {
    constexpr auto single = DesktopDisplayStyle::single;
    constexpr auto perScreen = DesktopDisplayStyle::perScreen;
    struct Case {
        const char* what;
        DesktopDisplayStyle style;
        // Entry counts of the panels in order. Indices run flat across them, so with {3, 2} index
        // 3 is the second panel's first entry. A zero is a panel with no entries, which the cases
        // show is passed over.
        std::vector<std::size_t> panels;
        // A signed offset: up and down use the row width (4) in single style or a panel's size per
        // screen, as with 3 and -2 for {3, 2}; left and right use 1 and -1.
        std::int64_t from, step;
        bool wrap;
        // std::nullopt means the target has no other place to go, as with a single entry, no
        // entries, or a row of 3 moved down by 4.
        std::optional<std::int64_t> to;
    };
    const std::vector<Case> cases = {
        {"8 in rows of 4: down from the second row", single, {8}, 4, 4, false, 0},
        {"8 in rows of 4: up from the first row", single, {8}, 0, -4, false, 4},
        {"8 in rows of 4: down within the grid", single, {8}, 2, 4, false, 6},
        {"10 in rows of 4: down from the second row", single, {10}, 6, 4, false, 2},
        {"10 in rows of 4: down from the last entry", single, {10}, 9, 4, false, 5},
        {"10 in rows of 4: up from the first row", single, {10}, 3, -4, false, 7},
        {"6 in rows of 4: down from the last entry stays", single, {6}, 5, 4, false, 5},
        {"3 in a row of 4: down finds no place", single, {3}, 1, 4, false, std::nullopt},
        {"3 + 2: down from the first panel", perScreen, {3, 2}, 1, 3, false, 3},
        {"3 + 2: up from the second panel", perScreen, {3, 2}, 3, -2, false, 0},
        {"3 + 2: up from the first panel", perScreen, {3, 2}, 0, -3, false, 3},
        {"3 + 2: down from the last panel", perScreen, {3, 2}, 4, 2, false, 0},
        {"3 + 2: within a panel", perScreen, {3, 2}, 0, 1, false, 1},
        {"left at the first entry", single, {5}, 0, -1, true, 4},
        {"right at the last entry", single, {5}, 4, 1, true, 0},
        {"left at the first entry of per-screen panels", perScreen, {3, 2}, 0, -1, true, 4},
        {"right at the last entry of per-screen panels", perScreen, {3, 2}, 4, 1, true, 0},
        {"one entry: nothing moves", single, {1}, 0, 1, true, std::nullopt},
        {"no entries: nothing moves", perScreen, {0, 0}, 0, 1, true, std::nullopt},
        // An external screen without windows beside the laptop's: its panel holds no place.
        {"3 + empty: down from the first panel", perScreen, {3, 0}, 1, 3, false, 0},
        {"2 + empty: up from the first panel", perScreen, {2, 0}, 0, -2, false, 0},
        {"3 + empty + 2: down passes the empty panel", perScreen, {3, 0, 2}, 1, 3, false, 3},
        {"3 + empty + 2: up passes the empty panel", perScreen, {3, 0, 2}, 3, -2, false, 0},
        {"empty + 3 + 2: up from the first panel with entries", perScreen, {0, 3, 2}, 0, -3, false, 3},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since every case shares the one assertion below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayManager::movedIndex(c.style, c.panels, c.from, c.step, c.wrap), c.to);
    }
}

}  // namespace
}  // namespace zorvo
