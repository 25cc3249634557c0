#include "Main/Display/model/DisplayModel.h"

#include <gtest/gtest.h>

#include "Classes/Main/AppManager/SwitcherTest.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

// A laptop screen 1440 × 900 with an external one 1920 × 1080 below it, and one to its right.
class DisplayModelTest : public SwitcherTest {
protected:
    void SetUp() override {
        SwitcherTest::SetUp();
        mac::sim::Screen laptop{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true};
        mac::sim::Screen below{2, mac::CGRect::make(0, -1080, 1920, 1080), mac::CGRect::make(0, -1080, 1920, 1080)};
        mac::sim::Screen right{3, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)};
        machine().setScreens({laptop, below, right});
        app_ = runApp("com.example.Editor", "/Applications/Editor.app");
        manager()->addRunningApp(app_);
    }
    // The window entry of a new window with this frame (window-server coordinates).
    std::shared_ptr<DisplayModel> windowEntry(mac::CGRect frame) {
        addWindow(app_, "w" + std::to_string(++windows_), frame);
        auto model = modelOf(app_);
        model->getWindows();
        return DisplayModel::make(model->windows().back());
    }
    // The display number of the entry's screen, 0 for none.
    static std::uint32_t screenOf(const std::shared_ptr<DisplayModel>& entry) {
        auto screen = entry->targetScreen();
        return screen ? static_cast<std::uint32_t>(screen->deviceDescription()["NSScreenNumber"].integerValue()) : 0;
    }

    std::shared_ptr<mac::NSRunningApplication> app_;
    int windows_ = 0;
};

TEST_F(DisplayModelTest, AWindowIsShownOnTheScreenItsFrameOverlaps) {
    struct Case {
        const char* what;
        mac::CGRect frame;
        std::uint32_t screen;
    };
    const std::vector<Case> cases = {
        {"inside the laptop screen", mac::CGRect::make(100, 100, 600, 400), 1},
        {"flush with the top of the laptop screen", mac::CGRect::make(100, 0, 600, 400), 1},
        {"flush with the top of the screen below", mac::CGRect::make(100, 900, 600, 400), 2},
        {"low on the screen below", mac::CGRect::make(100, 1500, 600, 400), 2},
        {"across the laptop's right edge: the first screen in the list", mac::CGRect::make(1200, 100, 600, 400), 1},
        {"on the screen to the right", mac::CGRect::make(1500, 100, 600, 400), 3},
        {"on no screen", mac::CGRect::make(5000, 5000, 600, 400), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(screenOf(windowEntry(c.frame)), c.screen);
    }
}

// Where the pointer was at the window's last move decides, unless it was at (0, 0) or on no screen.
TEST_F(DisplayModelTest, AMovedWindowIsShownWhereThePointerWas) {
    struct Case {
        const char* what;
        mac::CGPoint pointer;  // window-server coordinates
        std::uint32_t screen;
        mac::CGRect frame = mac::CGRect::make(100, 100, 600, 400);  // on the laptop screen
    };
    const std::vector<Case> cases = {
        {"the pointer on the screen to the right", {2000, 300}, 3},
        {"the pointer on the screen below", {500, 1500}, 2},
        {"the pointer at the screens' origin", {0, 900}, 1},
        // The origin lies on the laptop screen, yet says nothing: the frame decides.
        {"the pointer at the screens' origin, the window to the right", {0, 900}, 3, mac::CGRect::make(1500, 100, 600, 400)},
        {"the pointer on no screen", {9000, 9000}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entry = windowEntry(c.frame);
        machine().mouseMoved(c.pointer);
        machine().windowServer().update(entry->windowModel()->windowNumber(), [](mac::sim::Window& w) { w.frame.origin.x += 20; });
        runFor(0.1);
        ASSERT_TRUE(entry->windowModel()->lastMousePoint());
        EXPECT_EQ(screenOf(entry), c.screen);
    }
}

TEST_F(DisplayModelTest, InTheSingleStyleEveryEntryIsOnTheMainScreen) {
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::single);
    EXPECT_EQ(screenOf(windowEntry(mac::CGRect::make(100, 1500, 600, 400))), 1u);
    EXPECT_EQ(screenOf(DisplayModel::make(modelOf(app_))), 1u);
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    EXPECT_EQ(screenOf(DisplayModel::make(modelOf(app_))), 0u);
}

TEST_F(DisplayModelTest, AnEntryCanQuitWhenItsApplicationHasAnEnabledQuitCommand) {
    auto withoutQuit = mac::sim::StandardMenuBar("Viewer");
    for (auto& menu : withoutQuit)
        for (auto& item : menu.submenu)
            if (item.commandCharacter == "Q") item.enabled = false;
    struct Case {
        const char* what;
        std::optional<std::vector<mac::sim::MenuItem>> menuBar;
        bool canQuit;
    };
    const std::vector<Case> cases = {
        {"the standard menus", mac::sim::StandardMenuBar("Viewer"), true},
        {"a disabled Quit item", withoutQuit, false},
        {"no menu bar", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = runApp("com.example.Viewer" + std::to_string(&c - &cases.front()), "/Applications/Viewer.app", 0, c.menuBar);
        addWindow(app, "Photo", mac::CGRect::make(100, 100, 600, 400));
        ASSERT_TRUE(manager()->addRunningApp(app));
        auto model = modelOf(app);
        EXPECT_EQ(DisplayModel::make(model)->canQuit(), c.canQuit);
        model->getWindows();
        ASSERT_EQ(model->windows().size(), 1u);
        EXPECT_EQ(DisplayModel::make(model->windows()[0])->canQuit(), c.canQuit);
    }
}

TEST_F(DisplayModelTest, AWindowWhoseApplicationModelIsGoneCanAlwaysQuit) {
    auto entry = windowEntry(mac::CGRect::make(100, 100, 600, 400));
    manager()->removeRunningApp(app_);
    EXPECT_TRUE(entry->canQuit());
}

}  // namespace
}  // namespace zorvo
