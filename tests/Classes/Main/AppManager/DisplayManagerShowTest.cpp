// Showing and closing the switcher: what the panels hold and what letting go brings forward.

#include <gtest/gtest.h>

#include "Classes/Main/AppManager/SwitcherTest.h"
#include "Main/Display/model/ApplicationModel.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/DisplayModel.h"

namespace zorvo {
namespace {

using test::SwitcherTest;

class DisplayManagerShowTest : public SwitcherTest {
protected:
    void release() {
        machine().flagsChanged(0);
        runFor(0.2);  // the activation and the raise
    }
};

TEST_F(DisplayManagerShowTest, NothingSelectedClosesWithoutActivatingAnything) {
    // Only a background process has a window (the Screen Recording test needs one); the windowless
    // applications are left out.
    addWindow(runApp("com.apple.Music", "/Applications/Music.app", 2), "Now Playing", {900, 100, 400, 300});
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    config()->setShowNoWindowApp(false);
    machine().setFrontmostProcess(notes->processIdentifier());
    manager()->start();
    pressHotKey();
    ASSERT_TRUE(manager()->isShowing());
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_EQ(manager()->nextDisplayModel(), nullptr);
    release();
    EXPECT_FALSE(manager()->isShowing());
    // Neither the empty panel nor the close brought the tool (or anything else) forward.
    EXPECT_EQ(frontmostIdentifier(), "com.apple.Notes");
}

TEST_F(DisplayManagerShowTest, LettingGoOnAnApplicationEntryOpensThatApplication) {
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    addWindow(notes, "Groceries", {100, 100, 600, 400});
    runApp("com.apple.clock", "/Applications/Clock.app");
    config()->setShowNoWindowApp(true);
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::single);
    manager()->start();
    pressHotKey();
    ASSERT_EQ(shownTitles(), (std::vector<std::string>{"Groceries", ""}));
    pressHotKey();
    ASSERT_TRUE(manager()->nextDisplayModel() && manager()->nextDisplayModel()->isApp());
    release();
    EXPECT_EQ(frontmostIdentifier(), "com.apple.clock");
    EXPECT_EQ(manager()->currentIndex(), 0);
}

// Per screen: each panel holds its screen's windows, the main screen's then the windowless
// applications; a window on no screen is on no panel, yet it can be the target and comes forward.
TEST_F(DisplayManagerShowTest, PerScreenPanelsHoldTheirScreensWindowsAndTheMainOneTheApplications) {
    machine().setScreens({{1, mac::CGRect::make(0, 0, 1440, 900), mac::CGRect::make(0, 0, 1440, 875), true},
                          {2, mac::CGRect::make(1440, 0, 1280, 900), mac::CGRect::make(1440, 0, 1280, 900)}});
    auto editor = runApp("com.example.Editor", "/Applications/Editor.app");
    addWindow(editor, "Left", {100, 100, 500, 300});
    addWindow(editor, "Right", {1500, 100, 500, 300});
    addWindow(editor, "Lost", {-9000, -9000, 500, 300});
    runApp("com.apple.clock", "/Applications/Clock.app");
    auto notes = runApp("com.apple.Notes", "/Applications/Notes.app");
    config()->setShowNoWindowApp(true);
    config()->setDesktopDisplayStyle(DesktopDisplayStyle::perScreen);
    machine().setFrontmostProcess(notes->processIdentifier());
    manager()->start();
    auto model = modelOf(editor);
    model->getWindows();
    ASSERT_EQ(model->windows().size(), 3u);
    for (const auto& window : model->windows())  // "Lost" is the most recent
        window->setLastFocusedTimeInterval(window->title() == "Lost" ? 50 : window->title() == "Left" ? 40 : 30);

    pressHotKey();
    auto panels = manager()->shownEntries();
    ASSERT_EQ(panels.size(), 2u);
    auto titleOf = [](const std::shared_ptr<DisplayModel>& entry) { return entry->isApp() ? entry->appModel()->runningApp()->localizedName().value_or("") : entry->windowModel()->title(); };
    std::vector<std::string> main, second;
    for (const auto& entry : panels[0]) main.push_back(titleOf(entry));
    for (const auto& entry : panels[1]) second.push_back(titleOf(entry));
    EXPECT_EQ(main, (std::vector<std::string>{"Left", "clock", "Notes"}));
    EXPECT_EQ(second, (std::vector<std::string>{"Right"}));
    ASSERT_NE(manager()->nextDisplayModel(), nullptr);
    EXPECT_EQ(titleOf(manager()->nextDisplayModel()), "Lost");

    release();
    EXPECT_EQ(frontmostIdentifier(), "com.example.Editor");
    EXPECT_EQ(machine().windows().front()->title, "Lost");
}

}  // namespace
}  // namespace zorvo
