/*
 * Shows DisplayItem cells in panels built by PanelFixture on a simulated machine and checks what
 * they render, pixel by pixel. The tests cover the layout of icon, title and picture, the styles
 * of the default and target entries, rounded corners, hovering with its lock, the window buttons
 * and their actions, picture placement per display mode, and how captured pictures reach the right
 * cell and spread over commits. Selection changes the way DisplayManager announces them: current,
 * previous and next models are set, the change-focus notification is posted, and a commit makes
 * the result render. Colours are compared with a tolerance, because blending and scaling round.
 */
#include "Main/Display/DisplayItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "AppKit/NSTrackingArea.h"
#include "Classes/Main/Display/PanelFixture.h"
#include "Dispatch/DispatchQueue.h"
#include "KZKit/NSObject+KZNotification.h"
#include "QuartzCore/PixelRegion.h"

using namespace mac;
using zorvo::DisplayItem;
using zorvo::DisplayManager;
using zorvo::DisplayModel;
using zorvo::WindowDisplayMode;

namespace {
// The content colours given to the simulated windows' pictures.
constexpr std::uint32_t kRed = 0xff0000ffu, kBlue = 0x0000ffffu;
// The selection colour that a target cell's border is expected to show.
const RGBA8 kAccent{107, 181, 176, 255};

// Mixes each channel as round(over × alpha + under × (1 − alpha)) and keeps under's alpha. With
// over 107, under 0 and alpha 0.3, that is round(32.1) = 32.
RGBA8 blend(RGBA8 over, RGBA8 under, double alpha) {
    auto mix = [&](int a, int b) { return static_cast<std::uint8_t>(std::lround(a * alpha + b * (1 - alpha))); };
    return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), under.a};
}
// True when every channel, alpha included, is within tolerance; the default of 6 absorbs rounding.
bool looksLike(RGBA8 a, RGBA8 b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}
// Used only in failure messages.
std::string text(RGBA8 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class DisplayItemTest : public zorvo::test::PanelFixture {
protected:
    // Three windows of one application on the main screen's panel.
    void showThree() {
        // All three windows are 800 × 600, so their pictures scale alike; only Two is blue, which
        // tells its cell apart.
        entries_ = entriesOf(addApp("Editor", {{"One", CGRect::make(40, 60, 800, 600), kRed},
                                               {"Two", CGRect::make(80, 90, 800, 600), kBlue},
                                               {"Three", CGRect::make(120, 120, 800, 600), kRed}}));
        panel_ = showPanel(entries_);
        // An ASSERT here ends only showThree; the calling test goes on with whatever was shown.
        ASSERT_TRUE(waitForPictures(panel_));
    }
    // The three models are set before the notification is posted, and commit() makes the restyle
    // reach the pixels that border() and background() read.
    void select(std::size_t current, std::size_t previous, std::size_t target) {
        auto manager = DisplayManager::shared();
        manager->setCurrentDisplayModel(entries_[current]);
        manager->setPreviousDisplayModel(entries_[previous]);
        manager->setNextDisplayModel(entries_[target]);
        kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
        commit();
    }
    // On the border (3 points along the edge) and on the cell's own background between header and picture.
    RGBA8 border(std::int64_t i) { return cellPixel(panel_, i, {125, 1.5}); }
    RGBA8 background(std::int64_t i) { return cellPixel(panel_, i, {125, 37.5}); }

    std::vector<std::shared_ptr<DisplayModel>> entries_;
    std::shared_ptr<zorvo::DisplayWindowController> panel_;
};
}  // namespace

// Icon, title and picture area are laid out with a 5-point inset from the cell's edges.
TEST_F(DisplayItemTest, CellsShowIconTitleAndPictureInTheirPlaces) {
    showThree();
    auto c = cell(panel_, 1);
    EXPECT_EQ(c->titleLabel()->stringValue(), "Two");
    EXPECT_FALSE(c->titleLabel()->isEditable());
    EXPECT_FALSE(c->titleLabel()->isSelectable());
    EXPECT_EQ(c->logoView()->frame(), CGRect::make(5, 5, 30, 30));
    EXPECT_EQ(c->titleLabel()->frame(), CGRect::make(40, 5, 205, 30));
    EXPECT_EQ(c->shotView()->frame(), CGRect::make(5, 40, 240, 205));
    EXPECT_TRUE(c->logoView()->image());
    // The picture, fitted to the top left of its area: 800 × 600 gives 240 × 180.
    EXPECT_EQ(c->shotView()->image()->size(), (CGSize{240, 180}));
    // y 45 is 5 points into the blue picture. The picture ends at 40 + 180 = 220, so y 235 lies
    // below it.
    EXPECT_TRUE(looksLike(cellPixel(panel_, 1, {10, 45}), {0, 0, 255, 255}));
    EXPECT_FALSE(looksLike(cellPixel(panel_, 1, {10, 235}), {0, 0, 255, 255}));
}

TEST_F(DisplayItemTest, ATitleIsCutToWhatACellCanShowBeforeItIsLaidOut) {
    // A base letter followed by 100000 combining accents (each two bytes in UTF-8), and a megabyte
    // of one letter.
    std::string accents, megabyte(1 << 20, 'x');
    for (int i = 0; i < 100000; ++i) accents += "\u0301";
    auto list = entriesOf(addApp("Typist", {{"a" + accents, CGRect::make(40, 60, 800, 600)}, {megabyte, CGRect::make(80, 90, 800, 600)}}));
    auto panel = showPanel(list);
    struct Case {
        const char* name;
        std::string title;
        std::string shown;
    };
    // "a" plus four accents is 8 bytes, hence 4 * 2; the megabyte is cut to 512 characters.
    const std::vector<Case> cases = {
        {"a base with endless accents keeps a few", "a" + accents, "a" + accents.substr(0, 4 * 2)},
        {"a megabyte keeps as many characters as a screen-wide cell shows", megabyte, megabyte.substr(0, 512)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cell is picked by the entry's title rather than by an assumed order, and the ASSERT
        // confirms the pick.
        std::int64_t index = list[0]->windowModel()->title() == c.title ? 0 : 1;
        ASSERT_EQ(list[static_cast<std::size_t>(index)]->windowModel()->title(), c.title);
        EXPECT_EQ(cell(panel, index)->titleLabel()->stringValue(), c.shown);
    }
}

TEST_F(DisplayItemTest, SelectionStyleFollowsDefaultAndTarget) {
    showThree();
    // With type 0 the current entry, here the first cell, is the default.
    config().setDefaultSelectWindowType(0);
    // The first cell is the default, the third the target, the second neither.
    select(0, 1, 2);
    // The reference for every other colour: a cell that is neither default nor target.
    RGBA8 plain = background(1);
    SCOPED_TRACE("plain background " + text(plain));
    // Below the cells' own black at 0.1 lies the panel.
    RGBA8 panel{static_cast<std::uint8_t>(plain.r / 0.9), static_cast<std::uint8_t>(plain.g / 0.9), static_cast<std::uint8_t>(plain.b / 0.9), plain.a};
    EXPECT_TRUE(looksLike(border(1), plain)) << text(border(1));
    // The default cell has the accent at 0.3 in its border only. The target has the full accent
    // border and the accent at 0.5 over the panel as background, with a wider tolerance for the
    // division's rounding.
    EXPECT_TRUE(looksLike(border(0), blend(kAccent, plain, 0.3))) << text(border(0));
    EXPECT_TRUE(looksLike(background(0), plain));
    EXPECT_TRUE(looksLike(border(2), kAccent)) << text(border(2));
    EXPECT_TRUE(looksLike(background(2), blend(kAccent, panel, 0.5), 8)) << text(background(2));
    // Default and target at once: the full border over the plain background.
    select(0, 1, 0);
    EXPECT_TRUE(looksLike(border(0), kAccent)) << text(border(0));
    EXPECT_TRUE(looksLike(background(0), plain));
    EXPECT_TRUE(looksLike(border(2), plain));
    EXPECT_TRUE(looksLike(background(2), plain));
    // With the previous window as default, the second cell is default and target at once.
    config().setDefaultSelectWindowType(1);
    // Type 1 makes the previous entry, the second cell, the default, and it is also the target
    // here.
    select(0, 1, 1);
    EXPECT_TRUE(looksLike(border(1), kAccent));
    EXPECT_TRUE(looksLike(background(1), plain));
    // The first cell is now neither default nor target, so its border is plain.
    EXPECT_TRUE(looksLike(border(0), plain));
}

TEST_F(DisplayItemTest, CornersAreContinuousAndRounded) {
    showThree();
    auto window = panel_->window();
    // The panel's corner is cut away; its edge's middle is not.
    EXPECT_EQ(pixel(*window, {1, 1}).a, 0);
    // The middle of the top edge, at the same height, is drawn.
    EXPECT_GT(pixel(*window, {window->frame().size.width / 2, 1}).a, 0);
    // A cell's corner shows the panel, not the cell's background.
    select(0, 1, 2);
    // The cell's very corner must differ from its border. A point on the left edge half-way down
    // matches the border, so the border follows the rounded outline.
    RGBA8 corner = cellPixel(panel_, 2, {0.5, 0.5});
    EXPECT_FALSE(looksLike(corner, border(2)));
    EXPECT_TRUE(looksLike(cellPixel(panel_, 2, {1.5, 125}), border(2)));
}

TEST_F(DisplayItemTest, PointerEntersAfterTheLockAndLeavesAnyTime) {
    showThree();
    config().setDefaultSelectWindowType(0);
    // Target and default are the same first cell, so any change of target below comes from the
    // pointer.
    select(0, 1, 0);
    auto manager = DisplayManager::shared();
    // Within the lock, resting on a cell changes nothing.
    moveMouse(*cell(panel_, 2)->view(), {125, 125});
    EXPECT_EQ(manager->nextDisplayModel(), entries_[0]);
    EXPECT_FALSE(cell(panel_, 2)->mouseEnter());
    // Half a second outlasts the lock, so the next move counts.
    runFor(0.5);
    // The first move after the lock selects the cell the pointer rests in.
    moveMouse(*cell(panel_, 2)->view(), {126, 126});
    EXPECT_EQ(manager->nextDisplayModel(), entries_[2]);
    EXPECT_TRUE(cell(panel_, 2)->mouseEnter());
    EXPECT_TRUE(looksLike(border(2), kAccent));
    // The default first cell goes back to its 0.3 border, measured against the plain second cell.
    EXPECT_TRUE(looksLike(border(0), blend(kAccent, background(1), 0.3), 10));
    // Leaving gives the default entry back, even under a new lock.
    panel_->vc()->setMouseEnterEnable(false);
    moveMouse(*panel_->window()->contentView(), {2, 2});
    EXPECT_EQ(manager->nextDisplayModel(), entries_[0]);
    EXPECT_FALSE(cell(panel_, 2)->mouseEnter());
}

TEST_F(DisplayItemTest, APointerRestingWhereThePanelOpensNeverTakesTheTarget) {
    entries_ = entriesOf(addApp("Editor", {{"One", CGRect::make(40, 60, 800, 600), kRed},
                                           {"Two", CGRect::make(80, 90, 800, 600), kBlue},
                                           {"Three", CGRect::make(120, 120, 800, 600), kRed}}));
    config().setDefaultSelectWindowType(0);
    auto manager = DisplayManager::shared();
    manager->setCurrentDisplayModel(entries_[0]);
    manager->setPreviousDisplayModel(entries_[1]);
    manager->setNextDisplayModel(entries_[0]);
    // Three cells centred on the main screen: the third one's middle.
    const CGPoint resting{980, 450};
    // The pointer is placed before the panel opens, and runFor(0) delivers that move first.
    machine().mouseMoved(resting);
    runFor(0);
    panel_ = showPanel(entries_);
    // The ASSERT confirms the pointer sits in the third cell's middle once the panel is up.
    ASSERT_EQ(serverPoint(*cell(panel_, 2)->view(), {125, 125}), resting);
    runFor(1);
    // The target moves on; the cells restyle and lay out again under the pointer, which stays put.
    select(0, 1, 1);
    runFor(1);
    EXPECT_EQ(manager->nextDisplayModel(), entries_[1]);
    EXPECT_FALSE(cell(panel_, 2)->mouseEnter());
    // The first move after the lock selects the cell it rests in.
    moveMouse(*cell(panel_, 2)->view(), {126, 125});
    EXPECT_EQ(manager->nextDisplayModel(), entries_[2]);
}

TEST_F(DisplayItemTest, LeavingAHoveredCellGivesTheDefaultEntryBack) {
    showThree();
    config().setDefaultSelectWindowType(0);
    select(0, 1, 0);
    runFor(0.5);
    auto manager = DisplayManager::shared();
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // The gap lies right of the second cell, since cells are 250 wide; the edge point and the
    // negative x leave the cells in the other two ways.
    const std::vector<Case> cases = {
        {"into the gap between two cells", [&] { moveMouse(*cell(panel_, 1)->view(), {255, 125}); }},
        {"onto the panel's edge", [&] { moveMouse(*panel_->window()->contentView(), {2, 2}); }},
        {"out of the panel", [&] { moveMouse(*panel_->window()->contentView(), {-40, 135}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case enters the second cell again first, so every leave starts from a hovered cell
        // with its quit button showing.
        moveMouse(*cell(panel_, 1)->view(), {125, 125});
        ASSERT_EQ(manager->nextDisplayModel(), entries_[1]);
        ASSERT_FALSE(cell(panel_, 1)->quitBtn()->isHidden());
        c.leave();
        EXPECT_EQ(manager->nextDisplayModel(), entries_[0]);
        EXPECT_FALSE(cell(panel_, 1)->mouseEnter());
        EXPECT_TRUE(cell(panel_, 1)->quitBtn()->isHidden());
    }
}

TEST_F(DisplayItemTest, TheRoundButtonsActOnTheirWindowAndThePanelStaysUp) {
    using Button = std::shared_ptr<zorvo::OperateButton> (*)(DisplayItem&);
    struct Case {
        const char* name;
        Button button;
        std::function<bool(std::int32_t pid, std::uint32_t number)> done;
    };
    const std::vector<Case> cases = {
        {"quit", [](DisplayItem& c) { return c.quitBtn(); }, [&](std::int32_t pid, std::uint32_t) { return !machine().process(pid); }},
        {"close", [](DisplayItem& c) { return c.closeBtn(); }, [&](std::int32_t, std::uint32_t n) { return !machine().window(n); }},
        {"minimise", [](DisplayItem& c) { return c.miniBtn(); }, [&](std::int32_t, std::uint32_t n) { return machine().window(n)->minimized; }},
        {"full screen", [](DisplayItem& c) { return c.fullscreenBtn(); }, [&](std::int32_t, std::uint32_t n) { return machine().window(n)->fullScreen; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application per case, because quitting or closing in an earlier case takes its
        // process or window away.
        auto app = addApp("Maker" + std::to_string(n++), {{"Window", CGRect::make(40, 60, 800, 600), kRed}});
        auto panel = showPanel(entriesOf(app));
        // Outlasts the hover lock, so the move below shows the buttons.
        runFor(0.5);
        auto item = cell(panel, 0);
        moveMouse(*item->view(), {125, 125});
        auto button = c.button(*item);
        ASSERT_FALSE(button->isHidden());
        auto pid = app->runningApp()->processIdentifier();
        // Read before the click, because closing or quitting removes what these would be read
        // from.
        auto number = static_cast<std::uint32_t>(app->windows().at(0)->windowNumber());
        // The pointer is moved onto the 15 × 15 button's middle before it is clicked there.
        moveMouse(*button, {7.5, 7.5});
        click(*button, {7.5, 7.5});
        runFor(1);
        EXPECT_TRUE(c.done(pid, number));
        EXPECT_TRUE(panel->window()->isVisible());
        // Closed so that the next case's panel is the only one.
        panel->window()->close();
    }
}

TEST_F(DisplayItemTest, ButtonsShowWhatTheWindowOffersFromTheLeft) {
    struct Case {
        const char* name;
        bool menus;
        sim::WindowButtons buttons;
        // x of quit, close, mini, fullscreen; -1: hidden
        std::vector<double> xs;
    };
    // Shown buttons line up from x 10, 20 points apart, at y 45; a hidden one leaves no gap.
    // Without Command-Q, for example, close takes x 10 and minimise x 30.
    const std::vector<Case> cases = {
        {"all four", true, {true, true, true}, {10, 30, 50, 70}},
        {"minimise and close, no Command-Q", false, {true, true, false}, {-1, 10, 30, -1}},
        {"full screen from the menu only", true, {false, false, false}, {10, 30, -1, 50}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = entriesOf(addApp("App" + std::to_string(n++), {{"Window", CGRect::make(40, 60, 800, 600), kRed, c.buttons}}, c.menus));
        auto panel = showPanel(list);
        runFor(0.5);
        auto item = cell(panel, 0);
        moveMouse(*item->view(), {125, 125});
        std::vector<std::shared_ptr<zorvo::OperateButton>> buttons = {item->quitBtn(), item->closeBtn(), item->miniBtn(), item->fullscreenBtn()};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(buttons[i]->isHidden(), c.xs[i] < 0);
            if (c.xs[i] >= 0) {
                EXPECT_EQ(buttons[i]->frame(), CGRect::make(c.xs[i], 45, 15, 15));
            }
        }
        // Leaving the cell for the panel's edge hides every button again.
        moveMouse(*panel->window()->contentView(), {2, 2});
        for (const auto& b : buttons) EXPECT_TRUE(b->isHidden());
        panel->window()->close();
    }
}

TEST_F(DisplayItemTest, AnApplicationEntryShowsNameAndIconAndAtMostQuit) {
    auto app = addApp("Calculator", {});
    // An entry made from the application model itself, with no window, is an application entry.
    auto entry = DisplayModel::make(app);
    auto panel = showPanel({entry});
    runFor(0.5);
    auto item = cell(panel, 0);
    EXPECT_EQ(item->titleLabel()->stringValue(), "Calculator");
    // The application's icon stands in for a picture and is centred.
    EXPECT_EQ(item->shotView()->image(), app->runningApp()->icon());
    EXPECT_EQ(item->shotView()->imageAlignment(), NSImageAlignment::center);
    // Hovering an application entry shows quit alone.
    moveMouse(*item->view(), {125, 125});
    EXPECT_FALSE(item->quitBtn()->isHidden());
    EXPECT_TRUE(item->closeBtn()->isHidden());
    EXPECT_TRUE(item->miniBtn()->isHidden());
    EXPECT_TRUE(item->fullscreenBtn()->isHidden());
}

TEST_F(DisplayItemTest, PicturesSitInTheirAreaByDisplayMode) {
    // 1600 × 900 pixels: a green band over the left fifth, red elsewhere.
    auto bitmap = sim::Bitmap::make(1600, 900);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1600; ++x) bitmap->row(y)[x] = x < 320 ? sim::OpaquePixel(0, 255, 0) : sim::OpaquePixel(255, 0, 0);
    std::string file = rootFolder() + "/band.png";
    ASSERT_TRUE(bitmap->writePNGFile(file, 0, 0, 1600, 900));
    const RGBA8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    struct Case {
        WindowDisplayMode mode;
        // Fitting 1600 × 900 into 240 × 205 scales by 240 / 1600 = 0.15, giving 240 × 135. A 400 ×
        // 800 window scales by 205 / 800, giving 102.5 × 205.
        CGSize size;  // in the 240 × 205 area
        // The picture area starts at (5, 40) in the cell. At scale 0.15 the green band is 48 wide,
        // so x 10 is green, and y 200 lies below 40 + 135 = 175. For the tall window on the right,
        // the picture spans x 142.5 to 245 and its band ends near 163, so 150 is green and 200
        // red.
        std::vector<std::pair<CGPoint, std::optional<RGBA8>>> points;  // cell points; absent: not the picture
        CGSize window = {1600, 900};  // the band scaled to it
    };
    // Centred, the 135-high picture starts 35 lower, so it spans y 75 to 210: 142 is inside, 45
    // and 240 are not. Fill scales by 205 / 900 and keeps about 1054 source columns from the
    // middle, cutting 273 off the left; the green that remains is about 11 wide, so x 6 is green
    // and 35 red. Stretch keeps the band 48 wide, so x 35 is green.
    const std::vector<Case> cases = {
        {WindowDisplayMode::fitTopLeft, {240, 135}, {{{200, 45}, red}, {{10, 45}, green}, {{200, 200}, std::nullopt}}},
        {WindowDisplayMode::fitTopRight, {240, 135}, {{{200, 45}, red}, {{200, 200}, std::nullopt}}},
        // A tall window fills the area's height: the two modes put it on either side.
        {WindowDisplayMode::fitTopLeft, {102.5, 205}, {{{10, 140}, green}, {{60, 140}, red}, {{200, 140}, std::nullopt}}, {400, 800}},
        {WindowDisplayMode::fitTopRight, {102.5, 205}, {{{150, 140}, green}, {{200, 140}, red}, {{60, 140}, std::nullopt}}, {400, 800}},
        {WindowDisplayMode::fitCenter, {240, 135}, {{{200, 142}, red}, {{200, 45}, std::nullopt}, {{200, 240}, std::nullopt}}},
        // The middle of the capture, cut to the area's shape: the band is narrower.
        {WindowDisplayMode::fill, {240, 205}, {{{35, 45}, red}, {{6, 240}, green}, {{240, 240}, red}}},
        {WindowDisplayMode::stretch, {240, 205}, {{{35, 45}, green}, {{240, 240}, red}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Set before the panel is shown, so the cells lay their pictures out by it.
        config().setWindowDisplayMode(c.mode);
        WindowSpec spec{"Banded", CGRect::make(40, 60, c.window.width, c.window.height)};
        // The banded picture replaces the flat colour and is scaled to the window's size.
        spec.pictureFile = file;
        auto panel = showPanel(entriesOf(addApp("Viewer" + std::to_string(n++), {spec})));
        ASSERT_TRUE(waitForPictures(panel));
        EXPECT_EQ(cell(panel, 0)->shotView()->image()->size(), c.size);
        for (const auto& [point, expected] : c.points) {
            SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
            RGBA8 seen = cellPixel(panel, 0, point);
            if (expected) {
                EXPECT_TRUE(looksLike(seen, *expected, 12)) << text(seen);
            } else {
                // Even with a tolerance of 60, the point must match neither colour: the cell or
                // panel shows there.
                EXPECT_FALSE(looksLike(seen, red, 60) || looksLike(seen, green, 60)) << text(seen);
            }
        }
        panel->window()->close();
    }
}

TEST_F(DisplayItemTest, APictureForAnEarlierEntryIsDropped) {
    auto red = entriesOf(addApp("Red", {{"Red", CGRect::make(40, 60, 800, 600), kRed}}));
    auto blue = entriesOf(addApp("Blue", {{"Blue", CGRect::make(40, 60, 800, 600), kBlue}}));
    auto panel = showPanel(red);
    ASSERT_TRUE(waitForPictures(panel));
    auto item = cell(panel, 0);
    // The red picture is asked for again and has been captured; before it is handed over the cell
    // moves on to the blue window.
    item->loadScreenshot();
    // Runs the capture to its end, so a red picture is waiting to be handed over when the model
    // changes.
    DispatchGlobalDrain();
    item->setModel(blue[0]);
    item->reloadData();
    // Delivers the waiting red picture; any picture shown now must be blue, so the red one was
    // dropped.
    runFor(0);
    if (auto image = item->shotView()->image()) {
        EXPECT_EQ(image->CGImageForProposedRect(nullptr)->pixel(0, 0), (RGBA8{0, 0, 255, 255}));
    }
    // The blue window's own picture arrives later.
    ASSERT_TRUE(runUntil([&] { return item->shotView()->image() != nullptr; }));
    EXPECT_EQ(item->shotView()->image()->CGImageForProposedRect(nullptr)->pixel(0, 0), (RGBA8{0, 0, 255, 255}));
}

TEST_F(DisplayItemTest, ACellBeforeItsFirstLayoutAsksAgainWhenLaidOut) {
    auto list = entriesOf(addApp("Editor", {{"One", CGRect::make(40, 60, 800, 600), kRed}}));
    // A cell made outside any panel has no layout yet.
    auto item = DisplayItem::make();
    item->setModel(list[0]);
    item->reloadData();
    runFor(0);
    // No picture is asked for before the first layout.
    EXPECT_FALSE(item->shotView()->image());
    auto window = makeWindow(CGRect::make(100, 100, 250, 250));
    item->view()->setFrame(CGRect::make(0, 0, 250, 250));
    window->contentView()->addSubview(item->view());
    // Adding the cell to a window and committing lays it out, which must ask for the picture.
    commit();
    EXPECT_TRUE(runUntil([&] { return item->shotView()->image() != nullptr; }));
}

TEST_F(DisplayItemTest, ARestyleRedrawsOnlyTheCellsItChangesWithoutLayingThemOut) {
    showThree();
    config().setDefaultSelectWindowType(0);
    select(0, 1, 2);
    auto window = panel_->window();
    struct Kept {
        std::shared_ptr<CALayer> layer;
        std::vector<std::shared_ptr<NSTrackingArea>> areas;
    };
    std::vector<Kept> before;
    // Each cell's layer and tracking areas are kept, to show later that nothing was made again.
    for (std::int64_t i = 0; i < 3; ++i) before.push_back({cell(panel_, i)->view()->layer(), cell(panel_, i)->view()->trackingAreas()});

    // The target moves from the third cell to the second; the first (the default) keeps its style.
    auto manager = DisplayManager::shared();
    manager->setNextDisplayModel(entries_[1]);
    kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
    // Posting the change must not mark any cell for layout; the commit only restyles.
    for (std::int64_t i = 0; i < 3; ++i) EXPECT_FALSE(cell(panel_, i)->view()->needsLayout()) << "cell " << i << " is laid out again";
    commit();
    const auto& report = window->renderReport();
    ASSERT_FALSE(report.redrawn.empty());
    // Walks up the superlayers to see whether a layer belongs to that cell.
    auto inCell = [&](const CALayer* layer, std::int64_t i) {
        for (auto up = layer; up; up = up->superlayer().get())
            if (up == before[static_cast<std::size_t>(i)].layer.get()) return true;
        return false;
    };
    // The first cell, the default, keeps its style, so none of its layers may be redrawn.
    for (const CALayer* layer : report.redrawn) EXPECT_TRUE(inCell(layer, 1) || inCell(layer, 2)) << "a layer of no restyled cell is redrawn";
    // What is composited again lies within the two cells, and takes in both of their borders.
    auto pixels = [&](std::int64_t i) {
        auto view = cell(panel_, i)->view();
        CGRect r = view->convertRectToView(view->bounds(), nullptr);
        // Window coordinates grow upward, pixel rows downward, so y becomes height − maxY: in a
        // window 300 high, a cell from y 20 to 270 starts at row 30.
        return PixelRegion(CGRect::make(r.origin.x, window->frame().size.height - r.maxY(), r.size.width, r.size.height));
    };
    PixelRegion damaged, cells = pixels(1);
    cells.add(pixels(2));
    for (const auto& r : report.damage) damaged.add(PixelRegion(r));
    EXPECT_TRUE(cells.contains(damaged));
    // The damage must cover both restyled cells whole, borders included.
    EXPECT_TRUE(damaged.contains(pixels(1)) && damaged.contains(pixels(2)));
    // A full render from scratch, compared byte for byte with what the partial redraw left.
    auto ctx = CGContext::makeBitmap(window->picture()->width, window->picture()->height);
    window->frameView()->renderingLayer()->renderInOwnSpace(*ctx);
    EXPECT_TRUE(ctx->takeImage()->bitmap()->bytes == window->picture()->bytes) << "the restyled panel differs from a full redraw";
    // The cells keep their layers and tracking areas: nothing was made again.
    for (std::int64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(panel_, i)->view()->layer(), before[static_cast<std::size_t>(i)].layer);
        EXPECT_EQ(cell(panel_, i)->view()->trackingAreas(), before[static_cast<std::size_t>(i)].areas);
    }
    // The target has moved to the second cell.
    EXPECT_TRUE(looksLike(border(1), kAccent)) << text(border(1));
}

TEST_F(DisplayItemTest, PicturesThatComeBackTogetherLandOverSeveralCommitsAndAllShow) {
    // What each turn of the main loop has shown by its end (the windows commit there too).
    static std::function<void()> atTurnEnd;
    // The observer is added once for the whole test program; atTurnEnd is cleared afterwards, so
    // later tests' turns run nothing.
    [[maybe_unused]] static const bool observing = [] {
        RunLoop::main().addPassObserver([] {
            if (atTurnEnd) atTurnEnd();
        });
        return true;
    }();
    constexpr int kWindows = 12;
    std::vector<WindowSpec> specs;
    for (int i = 0; i < kWindows; ++i) specs.push_back({"Window " + std::to_string(i), CGRect::make(40.0 + i, 60, 800, 600), i % 2 ? kBlue : kRed});
    auto entries = entriesOf(addApp("Editor", specs));
    std::shared_ptr<zorvo::DisplayWindowController> panel;
    std::vector<int> shownAtTurnEnd;
    atTurnEnd = [&] {
        if (!panel) return;
        int shown = 0;
        for (int i = 0; i < kWindows; ++i) shown += cell(panel, i) && cell(panel, i)->shotView()->image() ? 1 : 0;
        // A count is recorded only when it changes, so every entry after the first marks a turn
        // that showed more pictures.
        if (shownAtTurnEnd.empty() || shown != shownAtTurnEnd.back()) shownAtTurnEnd.push_back(shown);
    };
    panel = zorvo::DisplayWindowController::make();
    panel->vc()->setScreen(screen(0));
    panel->vc()->reload(entries);
    DispatchGlobalDrain();  // every capture done and handed back together
    bool all = waitForPictures(panel);
    atTurnEnd = nullptr;
    ASSERT_TRUE(all);
    ASSERT_FALSE(shownAtTurnEnd.empty());
    EXPECT_EQ(shownAtTurnEnd.back(), kWindows);
    int mostInOneTurn = 0;
    // The largest rise between records, the first counted from 0. Records 0, 3, 6, 9, 12 give 3,
    // which passes against 12 / 4 = 3.
    for (std::size_t i = 0; i < shownAtTurnEnd.size(); ++i) mostInOneTurn = std::max(mostInOneTurn, shownAtTurnEnd[i] - (i ? shownAtTurnEnd[i - 1] : 0));
    EXPECT_LE(mostInOneTurn, kWindows / 4) << "pictures that came back together landed in one commit";
    // Each cell shows its own window's picture: odd windows are blue.
    for (int i = 0; i < kWindows; ++i) {
        const std::string& title = cell(panel, i)->model()->windowModel()->title();
        SCOPED_TRACE(title);
        // The number after the title's last space; odd numbers were given kBlue when the windows
        // were made.
        bool blue = std::stoi(title.substr(title.rfind(' ') + 1)) % 2 == 1;
        // y 120 lies inside an 800 × 600 window's picture, which spans 40 to 220.
        RGBA8 seen = cellPixel(panel, i, {125, 120});
        EXPECT_TRUE(looksLike(seen, blue ? RGBA8{0, 0, 255, 255} : RGBA8{255, 0, 0, 255}, 12)) << text(seen);
    }
    panel->window()->close();
}
