#include "KZKit/KZUpdateWindowController.h"

#include <gtest/gtest.h>

#include <limits>

#include "AppKit/NSStringDrawing.h"
#include "CoreGraphics/CGImage.h"
#include "Sim/Compositor.h"
#include "AppKit/NSWindow.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSUserDefaults.h"
#include "KZKit/KZUpdateManager.h"
#include "ObjC/SharedInstance.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using kz::KZUpdateManager;
using kz::KZUpdateWindowController;

namespace {

class KZUpdateWindowControllerTest : public test::AppKitTest {
protected:
    // The height the window gives the notes: measured as the view measures them.
    static CGFloat notesHeight(const std::string& notes) {
        NSStringAttributes attributes;
        attributes.font = NSFont::systemFontOfSize(13);
        return boundingRectWithSize(notes, {460, std::numeric_limits<CGFloat>::max()}, NSStringDrawingUsesLineFragmentOrigin, attributes).size.height;
    }

    // The window as the screen shows it, written to a PNG and read back.
    CGImageRef png(const NSWindow& window) {
        auto picture = machine().compositor().renderWindow(machine().windowServer(), static_cast<std::uint32_t>(window.windowNumber()));
        std::string file = rootFolder() + "/update.png";
        if (!picture || !picture->writePNGFile(file, 0, 0, picture->width, picture->height)) return nullptr;
        return CGImage::makeFromPNGFile(file);
    }
    // The dark (text) pixels of a rectangle of the window's space (y up).
    static int darkPixels(const CGImage& image, const CGRect& rect) {
        int dark = 0;
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x)
            for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
                RGBA8 p = image.pixel(x, image.height() - 1 - y);
                if (p.a > 0 && (p.r + p.g + p.b) / 3 < 100) ++dark;
            }
        return dark;
    }

    std::shared_ptr<KZUpdateWindowController> shown(const std::string& notes, bool skip = true) {
        auto controller = KZUpdateWindowController::make();
        controller->setUpdateInfo("2.5.0", notes, skip);
        controller->showWindow();
        commit();
        return controller;
    }
};

TEST_F(KZUpdateWindowControllerTest, TheWindowIsBuiltInCodeWithTheVersionInItsTitle) {
    auto controller = shown("Faster switching.");
    auto window = controller->window();
    EXPECT_EQ(window->title(), "New version found: 2.5.0");
    EXPECT_EQ(window->styleMask(), 0x8007u);
    EXPECT_TRUE(window->titlebarAppearsTransparent());
    EXPECT_TRUE(window->standardWindowButton(NSWindowZoomButton)->isHidden());
    EXPECT_FALSE(window->isOpaque());
    EXPECT_TRUE(window->isMovableByWindowBackground());
    EXPECT_EQ(window->contentViewController(), controller->vc());
    auto& subviews = controller->vc()->view()->subviews();
    ASSERT_EQ(subviews.size(), 5u);
    EXPECT_EQ(subviews[0], controller->vc()->effectView());
    EXPECT_EQ(subviews[1], controller->vc()->scrollView());
    EXPECT_EQ(controller->vc()->scrollView()->documentView(), controller->vc()->infoView());
    EXPECT_EQ(controller->vc()->infoView()->string(), "Faster switching.");
    EXPECT_FALSE(controller->vc()->infoView()->isEditable());
}

TEST_F(KZUpdateWindowControllerTest, TheWindowFitsTheNotesUpToAHeightOf600) {
    std::string longNotes;
    for (int i = 0; i < 80; ++i) longNotes += "Line " + std::to_string(i) + " of the release notes.\n";
    struct Case {
        int major;
        std::string notes;
        CGFloat height;
    };
    const std::vector<Case> cases{
        {15, "Faster switching.", notesHeight("Faster switching.") + 100},
        {26, "Faster switching.", notesHeight("Faster switching.") + 85},
        {15, longNotes, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + " " + std::to_string(c.notes.size()));
        machine().setOSVersion({c.major, 0, 0});
        mac::SharedInstances::clear();
        auto controller = shown(c.notes);
        controller->vc()->refreshInfo();
        EXPECT_EQ(controller->window()->frame().size.width, 500);
        EXPECT_DOUBLE_EQ(controller->window()->frame().size.height, c.height);
        EXPECT_DOUBLE_EQ(controller->vc()->infoView()->frame().size.height, notesHeight(c.notes));
        EXPECT_FALSE(controller->vc()->scrollView()->hasVerticalScroller());
        controller->close();
    }
}

TEST_F(KZUpdateWindowControllerTest, WithoutTheSkipFlagTheSkipButtonIsHiddenAndTheOthersStay) {
    auto with = shown("Notes", true);
    auto without = shown("Notes", false);
    EXPECT_FALSE(with->vc()->skipBtn()->isHidden());
    EXPECT_TRUE(without->vc()->skipBtn()->isHidden());
    EXPECT_EQ(with->vc()->updateBtn()->frame(), without->vc()->updateBtn()->frame());
    EXPECT_EQ(with->vc()->cancelBtn()->frame(), without->vc()->cancelBtn()->frame());
    CGRect update = with->vc()->updateBtn()->frame();
    EXPECT_EQ(update.maxX(), 480);
    EXPECT_EQ(update.minY(), 10);
    EXPECT_EQ(with->vc()->cancelBtn()->frame().maxX(), update.minX() - 5);
    EXPECT_EQ(with->vc()->skipBtn()->frame().origin, (CGPoint{20, 10}));
    CGRect scroll = with->vc()->scrollView()->frame();
    EXPECT_EQ(scroll.origin.y, update.maxY() + 10);
    EXPECT_EQ(scroll.size.height, with->vc()->view()->bounds().size.height - update.maxY() - 50) << "40 points stay free under the top";
    EXPECT_EQ(scroll.size.width, 460);
}

TEST_F(KZUpdateWindowControllerTest, LongNotesStayInsideTheirScrollArea) {
    std::string longNotes;
    for (int i = 0; i < 80; ++i) longNotes += "Line " + std::to_string(i) + " of the release notes.\n";
    auto controller = shown(longNotes);
    auto vc = controller->vc();
    auto image = png(*controller->window());
    ASSERT_TRUE(image);
    CGRect scroll = vc->scrollView()->frame();
    EXPECT_GT(darkPixels(*image, scroll), 0) << "the notes show in their area";
    // Below the area, between the skip and cancel buttons and down to the window's edge: nothing
    // of the notes.
    CGFloat left = vc->skipBtn()->frame().maxX() + 2, right = vc->cancelBtn()->frame().minX() - 2;
    EXPECT_EQ(darkPixels(*image, CGRect::make(left, 0, right - left, scroll.minY())), 0);
}

TEST_F(KZUpdateWindowControllerTest, TheButtonsCloseTheWindowAndOnlySkipLeavesATrace) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    struct Case {
        const char* action;
        std::optional<std::string> version;
        std::optional<std::string> storePage;
        std::optional<std::string> skipped;
        std::size_t opened;
    };
    const std::vector<Case> cases{
        {"skip", "2.5.0", std::nullopt, "2.5.0", 0},
        {"skip", std::nullopt, std::nullopt, std::nullopt, 0},
        {"cancel", "2.5.0", "itms-apps://apps.apple.com/cn/app/id5550102938", std::nullopt, 0},
        {"update", "2.5.0", std::nullopt, std::nullopt, 0},
        {"update", "2.5.0", "not a link", std::nullopt, 0},
        {"update", "2.5.0", "itms-apps://apps.apple.com/cn/app/id5550102938", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.storePage.value_or("-"));
        defaults->setObject(Value("1.0"), KZUpdateManager::skipVersionKey);
        KZUpdateManager::shared()->setAppStoreUrl(c.storePage);
        auto opened = NSWorkspace::shared()->openedURLs().size();
        auto controller = shown("Notes");
        controller->vc()->setNewVersion(c.version);
        controller->vc()->performSelector(c.action);
        EXPECT_TRUE(controller->window()->isClosed());
        std::optional<std::string> stored = KZUpdateManager::skippedVersion();
        EXPECT_EQ(stored, std::string(c.action) == "skip" ? c.skipped : std::optional<std::string>("1.0"));
        EXPECT_EQ(NSWorkspace::shared()->openedURLs().size() - opened, c.opened);
    }
}

TEST_F(KZUpdateWindowControllerTest, AnOfferShowsAWindowThatHoldsItsControllerUntilItCloses) {
    KZUpdateWindowController::installAsUpdateWindowPresenter();
    KZUpdateManager::shared()->showUpdateWindow("3.0", "New panel.", false);
    commit();
    std::shared_ptr<NSWindow> window;
    for (const auto& w : NSWindow::windows())
        if (w->title() == "New version found: 3.0") window = w;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    std::weak_ptr<NSWindowController> controller = window->windowController();
    ASSERT_FALSE(controller.expired());
    window->performClose();
    window.reset();
    runFor(0);
    EXPECT_TRUE(controller.expired());
    KZUpdateManager::setUpdateWindowPresenter(nullptr);
}

}  // namespace
