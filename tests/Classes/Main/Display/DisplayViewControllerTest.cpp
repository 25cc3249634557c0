/*
 * Checks the switcher panel's controller in two ways. First, the static sizing functions are run
 * against a table of screens, scales and entry counts. Then real panels are built through
 * PanelFixture on the simulated two-screen machine and checked for placement, window traits,
 * closing on an empty reload, the hover lock, arrow-key moves through DisplayManager and which
 * keys reach other monitors. A log fixture checks that a destroyed controller logs its class.
 */
#include "Main/Display/DisplayViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Classes/Main/Display/PanelFixture.h"
#include "KZCategory/KZLogFixture.h"

using namespace mac;
using zorvo::DisplayManager;
using zorvo::DisplayViewController;

// The expected sizes in the table imply a step of 260 points per cell plus 10 at scale 1. Three
// cells give 3 × 260 + 10 = 790, five give 1310, and two rows are 2 × 260 + 10 = 530 high. At half
// scale the step is 135, so ten cells give 1360 × 145.
TEST(DisplayViewController, PanelSizeFollowsTheScreenAndTheCount) {
    struct Case {
        const char* name;
        CGSize screen, visible;
        float scale;
        std::size_t count;
        CGSize expected;
    };
    // Visible frames differ from the screens, so the cases show that the visible frame is the one
    // that bounds the panel.
    const CGSize laptop{1440, 900}, laptopVisible{1440, 875};
    const std::vector<Case> cases = {
        {"three entries in one row", laptop, laptopVisible, 1, 3, {790, 270}},
        {"five fill the row", laptop, laptopVisible, 1, 5, {1310, 270}},
        {"seven take two rows", laptop, laptopVisible, 1, 7, {1310, 530}},
        {"many stop short of the screen's height", {1440, 600}, {1440, 575}, 1, 20, {1310, 400}},
        {"half scale fits ten", laptop, laptopVisible, 0.5f, 10, {1360, 145}},
        {"a scale past the screen gives the largest cell that fits", laptop, laptopVisible, 10, 1, {875, 875}},
        {"and that cell keeps one column", laptop, laptopVisible, 10, 2, {875, 700}},
        {"any scale at all fits the visible frame", {1280, 800}, {1280, 775}, 1e30f, 1, {775, 775}},
        {"a narrow screen holds one column of its width", {800, 1280}, {800, 1255}, 60, 1, {720, 720}},
        {"a Dock at the side narrows the row", laptop, {1300, 875}, 1, 5, {1300, 270}},
        {"scale zero is the default", laptop, laptopVisible, 0, 3, {790, 270}},
        {"negative scale is the default", laptop, laptopVisible, -2, 3, {790, 270}},
        {"scale not a number is the default", laptop, laptopVisible, NAN, 3, {790, 270}},
        {"infinite scale is the default", laptop, laptopVisible, INFINITY, 3, {790, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case chains the two functions: the scale and screens give a cell side, and that
        // side with the count gives the panel.
        CGFloat side = DisplayViewController::cellSide(c.scale, c.screen, c.visible);
        CGSize panel = DisplayViewController::panelSize(c.screen, c.visible, side, c.count);
        EXPECT_EQ(panel, c.expected);
        // Beyond the exact size, no case may exceed the visible frame in either direction.
        EXPECT_LE(panel.width, c.visible.width);
        EXPECT_LE(panel.height, c.visible.height);
    }
    // With the 260-point step, a 1440-wide screen fits five columns (1310) but not six (1570). A
    // side wider than the screen still gives one column, not zero.
    EXPECT_EQ(DisplayViewController::maxColumns(1440, 250), 5u);
    EXPECT_EQ(DisplayViewController::maxColumns(1440, 2500), 1u);
}

namespace {
class DisplayViewControllerPanel : public zorvo::test::PanelFixture {
protected:
    // Makes count windows of one "Editor" app, each offset by 10 points so that their frames
    // differ. It returns one entry per window.
    std::vector<std::shared_ptr<zorvo::DisplayModel>> entries(int count) {
        std::vector<WindowSpec> specs;
        for (int i = 0; i < count; ++i) specs.push_back({"Document " + std::to_string(i), CGRect::make(40 + i * 10, 60, 800, 600)});
        return entriesOf(addApp("Editor", specs));
    }
};
}  // namespace

// Panels are centred on the whole screen frame, not the visible one. On the main screen, x = (1440
// − 790) / 2 = 325 and y = (900 − 270) / 2 = 315. On the second screen, x = 1440 + (1920 − 790) /
// 2 = 2005 and y = (1080 − 270) / 2 = 405.
TEST_F(DisplayViewControllerPanel, APanelIsCentredOnItsScreenInFront) {
    auto list = entries(3);
    auto onMain = showPanel(list, 0);
    auto onSecond = showPanel(list, 1);
    EXPECT_EQ(onMain->window()->frame(), CGRect::make(325, 315, 790, 270));
    EXPECT_EQ(onSecond->window()->frame(), CGRect::make(2005, 405, 790, 270));
    for (const auto& panel : {onMain, onSecond}) {
        EXPECT_TRUE(panel->window()->isVisible());
        EXPECT_EQ(panel->window()->level(), NSFloatingWindowLevel);
        EXPECT_EQ(panel->window()->styleMask(), NSWindowStyleMaskBorderless);
        EXPECT_FALSE(panel->window()->isMovable());
        // Borderless windows never become key; the key-down monitor takes the keys instead.
        EXPECT_FALSE(panel->window()->isKeyWindow());
    }
    // Showing a panel leaves the tool's own process frontmost.
    EXPECT_EQ(machine().frontmostProcess(), appPid());
    // The grid shows every entry, as the controller handed them over.
    EXPECT_EQ(onMain->vc()->collectionView()->collectionView()->numberOfItemsInSection(0), 3);
    EXPECT_EQ(cell(onMain, 1)->model(), list[1]);
}

// The unchanged frame shows that the empty reload closed the window before any resize. The data
// array is cleared as well.
TEST_F(DisplayViewControllerPanel, AnEmptyListClosesThePanelWithoutSizingIt) {
    auto panel = showPanel(entries(3));
    CGRect before = panel->window()->frame();
    panel->vc()->reload({});
    EXPECT_TRUE(panel->window()->isClosed());
    EXPECT_EQ(panel->window()->frame(), before);
    EXPECT_TRUE(panel->vc()->dataArr().empty());
}

// The 0.49 and 0.51 second checks bracket the half-second lock. A later reload starts the lock
// again.
TEST_F(DisplayViewControllerPanel, HoverIsLockedForHalfASecondAfterEachShowing) {
    auto list = entries(2);
    auto panel = showPanel(list);
    EXPECT_FALSE(panel->vc()->mouseEnterEnable());
    runFor(0.49);
    EXPECT_FALSE(panel->vc()->mouseEnterEnable());
    runFor(0.02);
    EXPECT_TRUE(panel->vc()->mouseEnterEnable());
    panel->vc()->reload(list);
    EXPECT_FALSE(panel->vc()->mouseEnterEnable());
}

TEST_F(DisplayViewControllerPanel, ArrowsMoveTheTargetByOneAndByARow) {
    config().setDesktopWindowSizeScale(1.2f);  // four cells to a row on the main screen
    auto list = entries(8);
    auto panel = showPanel(list);
    ASSERT_EQ(panel->vc()->firstRowCount(), 4);
    auto manager = DisplayManager::shared();
    // Puts the manager in the state the switcher sets up: showing, with this panel, and with
    // target and index on the first entry.
    manager->setDisplayArr({panel});
    manager->setShowing(true);
    manager->setNextDisplayModel(list[0]);
    manager->setCurrentIndex(0);
    struct Step {
        std::uint16_t keyCode;
        std::int64_t index;
    };
    // Steps run in order on shared state, so each expected index follows from the one before. With
    // four columns, down goes from 0 to 4, up goes back to 0, and left and right wrap between 0
    // and 7.
    const std::vector<Step> steps = {
        {125, 4},  // down: a row on
        {126, 0},  // up: a row back
        {123, 7},  // left from the first wraps to the last
        {124, 0},  // right from the last wraps to the first
        {53, 0},   // Escape does nothing
        {0, 0},    // nor does a letter
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keyCode);
        machine().keyDown(s.keyCode, 0);
        commit();
        // Both the index and the target model are checked, so the two stay in step.
        EXPECT_EQ(manager->currentIndex(), s.index);
        EXPECT_EQ(manager->nextDisplayModel(), list[static_cast<std::size_t>(s.index)]);
    }
}

// A panel that is made but not shown lets Return through, a shown panel takes it, and once closed
// it lets it through again.
TEST_F(DisplayViewControllerPanel, OnlyAPanelOnScreenTakesTheToolsKeys) {
    constexpr std::uint16_t kReturn = 36;
    auto panel = zorvo::DisplayWindowController::make();
    panel->vc()->setScreen(screen(0));
    struct Step {
        const char* name;
        std::function<void()> act;
        bool heard;
    };
    const std::vector<Step> steps = {
        {"made and hidden", [] {}, true},
        {"shown", [&] { panel->vc()->reload(entries(2)); }, false},
        {"closed", [&] { panel->window()->close(); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        commit();
        // A monitor of the tool's made after the panel's: it hears what the panel lets through.
        std::vector<std::uint16_t> heard;
        // The monitor is added fresh in each step, after the panel's own, so it sees only what the
        // panel passes on.
        auto token = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [&](const NSEventRef& e) {
            heard.push_back(e->keyCode());
            return e;
        });
        machine().keyDown(kReturn, 0);
        commit();
        // Removing it each time keeps the steps from stacking monitors.
        NSEvent::removeMonitor(token);
        EXPECT_EQ(heard, step.heard ? std::vector<std::uint16_t>{kReturn} : std::vector<std::uint16_t>{});
    }
}

namespace {
class DisplayViewControllerLog : public kz::test::KZLogFixture {};
}  // namespace

TEST_F(DisplayViewControllerLog, AGoneControllerLogsItsOwnClass) {
    // Turns on logging so that the release message is recorded.
    kz::KZ_LOG_RELEASE = true;
    // Resetting the returned pointer at once ends the controller. Exactly one log line is
    // expected, and it names the class.
    DisplayViewController::make().reset();
    auto texts = loggedTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("DisplayViewController ["), std::string::npos) << texts[0];
}

// A scale of 60 on both screens must clamp cells and panels to each screen's visible frame. The
// last check shows the clamp gives the largest cell that fits, rather than falling back to the
// default.
TEST_F(DisplayViewControllerPanel, AHugeScaleGivesCellsAndPanelsThatFitTheirScreen) {
    config().setDesktopWindowSizeScale(60);
    auto list = entries(2);
    for (std::size_t screenIndex : {0u, 1u}) {
        SCOPED_TRACE(screenIndex);
        auto panel = showPanel(list, screenIndex);
        CGRect visible = screen(screenIndex)->visibleFrame();
        CGRect frame = panel->window()->frame();
        EXPECT_LE(frame.size.width, visible.size.width);
        EXPECT_LE(frame.size.height, visible.size.height);
        auto first = cell(panel, 0);
        ASSERT_TRUE(first);
        EXPECT_LE(first->view()->frame().size.width, visible.size.width - 20);
        EXPECT_LE(first->view()->frame().size.height, visible.size.height - 20);
        EXPECT_GT(first->view()->frame().size.width, 250) << "as large as fits, not the default";
    }
}
