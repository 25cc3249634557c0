/*
 * Builds the permission window as the manager would and reads frames, button states and rendered
 * pixels. The layout derives from the number of rows; the rows show and refresh each permission's
 * grant; the view controller reports through skip, quit and all-passed handlers. The tutorial
 * button depends on the manager's link, and the box's fill follows the system appearance.
 */
#include "KZPermission/KZPermissionWindowController.h"

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "CoreGraphics/CGImage.h"
#include "KZCategory/KZPermission/KZPermissionFixture.h"
#include "KZPermission/KZPermissionItem.h"
#include "KZPermission/KZPermissionViewController.h"
#include "Sim/Compositor.h"

using namespace mac;
using kz::KZPermissionAuthType;
using kz::KZPermissionItem;
using kz::KZPermissionModel;
using kz::KZPermissionViewController;
using kz::KZPermissionWindowController;

class KZPermissionWindowTest : public kz::test::KZPermissionFixture {
protected:
    // A window controller as the manager makes it, shown with the rows.
    std::shared_ptr<KZPermissionWindowController> show(std::vector<KZPermissionModel> models) {
        // Models are set before reloadItems builds the rows; the commit lets layout and drawing
        // finish before frames are read.
        auto controller = KZPermissionWindowController::make();
        controller->permissionVc()->setAuthTypes(std::move(models));
        controller->permissionVc()->reloadItems();
        controller->window()->orderFrontRegardless();
        commit();
        return controller;
    }
    // Presses at the centre of the view's bounds.
    static void press(const std::shared_ptr<NSView>& view) { pressAt(view, {view->bounds().size.width / 2, view->bounds().size.height / 2}); }
    // Static helpers reach the running fixture's click through current_, which SetUp sets.
    static void pressAt(const std::shared_ptr<NSView>& view, CGPoint point) { current_->click(*view, point); }
    void SetUp() override {
        KZPermissionFixture::SetUp();
        current_ = this;
    }
    static inline KZPermissionWindowTest* current_ = nullptr;
    // A pixel of the window's picture, written to a PNG and read back, at a point of a view (y as the view counts).
    RGBA8 pngPixel(const NSWindow& window, const NSView& view, CGPoint point) {
        // Renders only this window and round-trips it through a PNG file, so the check covers the
        // written image; a failed render or write gives an all-zero pixel.
        auto picture = machine().compositor().renderWindow(machine().windowServer(), static_cast<std::uint32_t>(window.windowNumber()));
        std::string file = rootFolder() + "/permission.png";
        if (!picture || !picture->writePNGFile(file, 0, 0, picture->width, picture->height)) return {};
        auto back = CGImage::makeFromPNGFile(file);
        CGPoint inWindow = view.convertPointToView(point, nullptr);
        // Window coordinates count y from the bottom, image rows from the top, hence height - 1 -
        // y.
        return back ? back->pixel(static_cast<int>(inWindow.x), back->height() - 1 - static_cast<int>(inWindow.y)) : RGBA8{};
    }
};

// Each row adds 75 to both heights, a 50-high row plus 25 of spacing: the box is 25 + 75 per row
// (100 for one, 175 for two) and the window 205 + 75 per row (280, 355).
TEST_F(KZPermissionWindowTest, TheWindowsHeightFollowsTheRows) {
    struct Case {
        std::vector<KZPermissionModel> models;
        CGFloat windowHeight, boxHeight;
    } cases[] = {
        {{{KZPermissionAuthType::accessibility, "a"}, {KZPermissionAuthType::screenCapture, "b"}}, 355, 175},
        {{{KZPermissionAuthType::fullDiskAccess, ""}}, 280, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowHeight);
        auto controller = show(c.models);
        auto window = controller->window();
        auto vc = controller->permissionVc();
        EXPECT_EQ(window->frame().size.height, c.windowHeight);
        EXPECT_EQ(window->frame().size.width, 600);
        CGRect box = vc->box()->frame();
        EXPECT_EQ(box.size.height, c.boxHeight);
        EXPECT_EQ(box.origin.x, 40);
        EXPECT_EQ(box.size.width, 520);
        // Going from the title to the box, the rows and then the buttons, each offset is added to
        // the y of the one before.
        EXPECT_EQ(box.origin.y, vc->titleLabel()->frame().maxY() + 20);
        // Rows from the top of the box: 25 above the first, 25 between them.
        auto rows = vc->items();
        ASSERT_EQ(rows.size(), c.models.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CGRect inRoot = rows[i]->convertRectToView(rows[i]->bounds(), vc->view().get());
            // Rows are inset 30 from each side of the box: 40 + 30 = 70, and 520 - 60 = 460 wide.
            EXPECT_EQ(inRoot, CGRect::make(70, box.origin.y + 25 + 75.0 * static_cast<CGFloat>(i), 460, 50));
        }
        EXPECT_EQ(vc->skipBtn()->frame().maxX(), box.maxX());
        EXPECT_EQ(vc->skipBtn()->frame().origin.y, box.maxY() + 10);
        EXPECT_EQ(vc->quitBtn()->frame().maxX(), vc->skipBtn()->frame().origin.x - 5);
        // The reveal button has a fixed frame, 8 in from the right edge (574 + 18 = 592 of 600),
        // whatever the rows.
        EXPECT_EQ(vc->openBtn()->frame(), CGRect::make(574, 8, 18, 18));
        // Closed so the next case starts without this window.
        controller->close();
    }
}

TEST_F(KZPermissionWindowTest, RowsShowTheirGrantAndRefreshReportsWhenAllAreGranted) {
    auto controller = show({{KZPermissionAuthType::accessibility, "Reads windows"}, {KZPermissionAuthType::fullDiskAccess, ""}});
    auto vc = controller->permissionVc();
    int passed = 0;
    vc->setAllAuthPassedHandler([&] { ++passed; });
    auto rows = vc->items();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->checkBtn()->title(), "Accessibility");
    EXPECT_EQ(rows[1]->checkBtn()->title(), "Full Disk Access");
    // The explanation shows with a leading asterisk; an empty one stays empty.
    EXPECT_EQ(rows[0]->infoLabel()->stringValue(), "*Reads windows");
    EXPECT_EQ(rows[1]->infoLabel()->stringValue(), "");
    EXPECT_TRUE(rows[0]->iconView()->image()->isValid());
    // Without an explanation the icon stands in the middle of the row.
    EXPECT_EQ(rows[1]->iconView()->frame().origin.y, 15);
    EXPECT_EQ(rows[0]->iconView()->frame().origin.y, 0);

    // Full disk access counts only with a probe file present, so one is placed before its grant.
    put("/Library/Preferences/com.apple.TimeMachine.plist");
    struct Step {
        const char* name;
        Kind kind;
        std::vector<bool> shownOn;
        int passed;
    } steps[] = {
        {"Accessibility granted", Kind::accessibility, {true, false}, 0},
        {"Full Disk Access granted", Kind::fullDiskAccess, {true, true}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        grant(s.kind);
        // Each refresh turns the check box on and hides Authorize for every held permission; the
        // handler fires once every row is held.
        vc->refreshStates();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->checkBtn()->state() == NSControlStateValueOn, s.shownOn[i]);
            EXPECT_EQ(rows[i]->authBtn()->isHidden(), s.shownOn[i]);
        }
        EXPECT_EQ(passed, s.passed);
    }
    // Revoking shows too: the box goes off and Authorize comes back.
    grant(Kind::accessibility, false);
    vc->refreshStates();
    EXPECT_EQ(rows[0]->checkBtn()->state(), NSControlStateValueOff);
    EXPECT_FALSE(rows[0]->authBtn()->isHidden());
}

TEST_F(KZPermissionWindowTest, ARowOfNoPermissionNeverCountsAsGranted) {
    auto controller = show({{KZPermissionAuthType::none, ""}});
    auto vc = controller->permissionVc();
    int passed = 0;
    vc->setAllAuthPassedHandler([&] { ++passed; });
    auto row = vc->items().at(0);
    // A none row has no icon or title, and its Authorize button opens nothing.
    EXPECT_FALSE(row->iconView()->image());
    EXPECT_EQ(row->checkBtn()->title(), "");
    EXPECT_FALSE(row->authBtn()->isHidden());
    press(row->authBtn());
    EXPECT_TRUE(NSWorkspace::shared()->openedURLs().empty());
    for (Kind kind : {Kind::accessibility, Kind::screenRecording, Kind::fullDiskAccess}) grant(kind);
    vc->refreshStates();
    // A none row never counts as held, so even with every grant the handler stays silent.
    EXPECT_EQ(passed, 0);
    vc->setAuthTypes({});
    vc->reloadItems();
    vc->refreshStates();  // no row left: nothing is missing
    // With no rows nothing is missing, so the handler fires.
    EXPECT_EQ(passed, 1);
}

TEST_F(KZPermissionWindowTest, ClickingTheCheckBoxKeepsItAndOpensThePane) {
    grant(Kind::accessibility);
    auto controller = show({{KZPermissionAuthType::accessibility, "x"}, {KZPermissionAuthType::screenCapture, "y"}});
    auto rows = controller->permissionVc()->items();
    // Clicking a check box does not toggle it: its state still follows the grant, on for
    // accessibility and off for screen capture, while each click opens the row's pane.
    press(rows[0]->checkBtn());
    EXPECT_EQ(rows[0]->checkBtn()->state(), NSControlStateValueOn);
    press(rows[1]->checkBtn());
    EXPECT_EQ(rows[1]->checkBtn()->state(), NSControlStateValueOff);
    // The screen capture row's check box and its Authorize button both open its pane, making three
    // URLs in all.
    press(rows[1]->authBtn());
    std::vector<std::string> links;
    for (const auto& url : NSWorkspace::shared()->openedURLs()) links.push_back(url.absoluteString());
    EXPECT_EQ(links, (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                               "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
                                               "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"}));
    EXPECT_EQ(sim::Permissions::shared().requests().size(), 2u);  // each Screen Recording click asks for a picture
}

TEST_F(KZPermissionWindowTest, SkipQuitAndFinderButtons) {
    auto controller = show({{KZPermissionAuthType::accessibility, "x"}});
    auto vc = controller->permissionVc();
    std::vector<std::string> calls;
    vc->setSkipHandler([&] { calls.push_back("skip"); });
    // Records whether the app was already terminated when the quit handler ran.
    vc->setQuitHandler([&] { calls.push_back(NSApplication::shared()->isTerminated() ? "quit after terminate" : "quit"); });
    press(vc->skipBtn());
    EXPECT_EQ(calls, (std::vector<std::string>{"skip"}));
    // Skip only calls its handler; the app keeps running.
    EXPECT_FALSE(NSApplication::shared()->isTerminated());
    press(vc->openBtn());
    ASSERT_EQ(NSWorkspace::shared()->revealedURLs().size(), 1u);
    // The open button reveals the main bundle in Finder.
    EXPECT_EQ(NSWorkspace::shared()->revealedURLs()[0].path(), NSBundle::main()->bundlePath());
    EXPECT_EQ(vc->openBtn()->toolTip(), "Show in Finder");
    press(vc->quitBtn());
    // The quit handler ran before termination, which then followed.
    EXPECT_EQ(calls, (std::vector<std::string>{"skip", "quit"}));
    EXPECT_TRUE(NSApplication::shared()->isTerminated());
}

TEST_F(KZPermissionWindowTest, TheTutorialButtonShowsOnlyWithALinkAndTheOthersKeepTheirPlaces) {
    auto without = show({{KZPermissionAuthType::accessibility, "x"}});
    // Without a link the tutorial button is hidden; the frames of quit and skip are kept for
    // comparison.
    EXPECT_TRUE(without->permissionVc()->lookBtn()->isHidden());
    CGRect quit = without->permissionVc()->quitBtn()->frame(), skip = without->permissionVc()->skipBtn()->frame();
    without->close();

    manager()->setTutorialLink("https://example.com/permissions");
    auto with = show({{KZPermissionAuthType::accessibility, "x"}});
    auto vc = with->permissionVc();
    EXPECT_FALSE(vc->lookBtn()->isHidden());
    // Showing the tutorial button moves neither quit nor skip; it takes the box's left edge.
    EXPECT_EQ(vc->quitBtn()->frame(), quit);
    EXPECT_EQ(vc->skipBtn()->frame(), skip);
    EXPECT_EQ(vc->lookBtn()->frame().origin.x, vc->box()->frame().origin.x);
    press(vc->lookBtn());
    ASSERT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(NSWorkspace::shared()->openedURLs()[0].absoluteString(), "https://example.com/permissions");
    // The link is read on each press: text that is not a URL opens nothing.
    manager()->setTutorialLink("not a link");
    press(vc->lookBtn());
    EXPECT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    manager()->setTutorialLink("");
    // An empty link hides the button on a newly shown window.
    EXPECT_TRUE(show({{KZPermissionAuthType::accessibility, "x"}})->permissionVc()->lookBtn()->isHidden());
}

TEST_F(KZPermissionWindowTest, TheBoxRefillsAtOnceWhenTheAppearanceChangesAndThePictureFollows) {
    auto controller = show({{KZPermissionAuthType::accessibility, "Reads windows"}, {KZPermissionAuthType::screenCapture, ""}});
    auto window = controller->window();
    auto vc = controller->permissionVc();
    auto box = vc->box();
    auto row = vc->items().at(0);
    // A spot of the box between the rows, and one inside the Authorize button.
    CGPoint inBox{10, 10};
    CGPoint inButton{row->authBtn()->bounds().size.width / 2, 3};
    struct Look {
        bool dark;
        CGFloat white, alpha;
    } looks[] = {{false, 1, 0.4}, {true, 0, 0.15}, {false, 1, 0.4}};
    // Indexed by the dark flag, so the last light pass overwrites the first.
    RGBA8 boxPixel[2];
    for (const auto& look : looks) {
        SCOPED_TRACE(look.dark);
        machine().setDarkMode(look.dark);
        commit();  // the next pass of the main loop: no timer tick needed
        auto fill = box->fillColor()->cgColor();
        EXPECT_NEAR(fill.red(), look.white, 1e-9);
        EXPECT_NEAR(fill.alpha(), look.alpha, 1e-9);
        RGBA8 spot = pngPixel(*window, *box, inBox);
        boxPixel[look.dark] = spot;
        RGBA8 button = pngPixel(*window, *row->authBtn(), inButton);
        // The button's pixel must fall within 40 per channel of the accent color, unpremultiplied
        // so both sides compare alike.
        RGBA8 accent = RGBA8::fromPremultiplied(NSColor::controlAccentColor()->cgColor().premultipliedPixel());
        EXPECT_NEAR(button.r, accent.r, 40);
        EXPECT_NEAR(button.g, accent.g, 40);
        EXPECT_NEAR(button.b, accent.b, 40);
        // The box spot is fully opaque in the picture despite the translucent fill.
        EXPECT_EQ(spot.a, 255);
    }
    // Light: white laid over the window; dark: black laid over it.
    EXPECT_GT(boxPixel[0].r, boxPixel[1].r + 40);
}
