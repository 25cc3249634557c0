/*
 * Tests NSOpenPanel against scripted answers. Answers pushed to the shared FilePanels queue are
 * played in order by the panels that run. Each panel records what it showed and how it ended, and
 * a path the user chooses is granted to the security scope. folderPanel builds a directories-only
 * panel on /Volumes whose delegate enables only paths containing "ok". SetUp creates /Volumes/ok,
 * /Volumes/no and a file inside ok, so the cases have real items to pick. The tests queue their
 * answers before the panel runs.
 */
#include "AppKit/NSOpenPanel.h"

#include <filesystem>
#include <fstream>

#include "Sim/FilePanels.h"
#include "Sim/SecurityScope.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
using sim::PanelAnswer;

// Enables only items whose path holds "ok".
class PickyDelegate : public NSOpenSavePanelDelegate {
public:
    // This is a plain substring test, so /Volumes/okay would pass it too; that case is refused
    // only because nothing exists there.
    bool panelShouldEnableURL(const std::shared_ptr<NSOpenPanel>&, const URL& url) override { return url.path().find("ok") != std::string::npos; }
};

// Keeps the titles of the buttons that sent it their action.
class PressLog : public NSObject {
    MAC_OBJECT(PressLog)
public:
    static std::shared_ptr<PressLog> make() { return alloc<PressLog>(); }
    std::vector<std::string> pressed;

private:
    PressLog() = default;
};
MAC_OBJECT_IMPL(PressLog, NSObject, [](ObjCClass& c) {
    c.addMethod("pressed:", [](NSObject& self, const Value& sender) {
        // Expects the sender to be an NSButton and logs its title.
        static_cast<PressLog&>(self).pressed.push_back(std::dynamic_pointer_cast<NSButton>(sender.object())->title());
        return Value();
    });
})

class NSOpenPanelTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Creates the folders on the host side so the panel finds them on disk.
        for (const char* folder : {"/Volumes/ok", "/Volumes/no"}) std::filesystem::create_directories(host(folder));
        std::ofstream(host("/Volumes/ok/file.txt")) << "x";
    }
    std::shared_ptr<NSOpenPanel> folderPanel() {
        auto panel = NSOpenPanel::openPanel();
        panel->setCanChooseDirectories(true);
        panel->setCanChooseFiles(false);
        panel->setTitle("Title");
        panel->setMessage("Message");
        panel->setPrompt("Allow");
        panel->setDirectoryURL(URL::fileURLWithPath("/Volumes"));
        panel->setDelegate(delegate_);
        return panel;
    }
    // Queues one answer for whichever panel runs next.
    void answer(PanelAnswer a) { sim::FilePanels::shared().pushAnswer(std::move(a)); }
    std::shared_ptr<PickyDelegate> delegate_ = std::make_shared<PickyDelegate>();
};
}  // namespace

TEST_F(NSOpenPanelTest, TheScriptedUserChoosesOrCancelsAndEveryPanelIsRecorded) {
    struct Case {
        std::vector<PanelAnswer> answers;
        NSModalResponse response;
        std::optional<std::string> chosen;
    };
    // Each case gives the answers queued, the response expected and the path left as url. A choice
    // the panel cannot accept ends it cancelled, and a press of a button that does not exist is
    // passed over, so the next answer still applies.
    const std::vector<Case> cases = {
        {{PanelAnswer::choose("/Volumes/ok")}, NSModalResponseOK, "/Volumes/ok"},
        {{PanelAnswer::cancel()}, NSModalResponseCancel, std::nullopt},
        {{PanelAnswer::confirm()}, NSModalResponseOK, std::nullopt},                     // OK with nothing chosen
        {{}, NSModalResponseCancel, std::nullopt},                                       // nobody answers: cancelled
        {{PanelAnswer::choose("/Volumes/no")}, NSModalResponseCancel, std::nullopt},     // the delegate does not enable it
        {{PanelAnswer::choose("/Volumes/ok/file.txt")}, NSModalResponseCancel, std::nullopt},  // files are not offered
        {{PanelAnswer::choose("/Volumes/okay")}, NSModalResponseCancel, std::nullopt},   // nothing there
        {{PanelAnswer::pressAccessoryButton(0), PanelAnswer::choose("/Volumes/ok")}, NSModalResponseOK, "/Volumes/ok"},  // no such button
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& a : cases[i].answers) answer(a);
        auto panel = folderPanel();
        EXPECT_EQ(panel->runModal(), cases[i].response);
        EXPECT_FALSE(panel->isVisible());
        // A panel with no url compares as nullopt, matching the cases that choose nothing.
        EXPECT_EQ(panel->url() ? std::optional<std::string>(panel->url()->path()) : std::nullopt, cases[i].chosen);
        auto shown = sim::FilePanels::shared().shownPanels();
        // The record of shown panels is never cleared between cases, so after case i it holds i +
        // 1 entries.
        ASSERT_EQ(shown.size(), i + 1);
        EXPECT_EQ(shown.back().title, "Title");
        EXPECT_EQ(shown.back().message, "Message");
        EXPECT_EQ(shown.back().prompt, "Allow");
        EXPECT_EQ(shown.back().directory, "/Volumes");
        EXPECT_TRUE(shown.back().modal);
        // Each queued answer counts as used by that panel, including the rejected or passed-over
        // ones.
        EXPECT_EQ(shown.back().answers.size(), cases[i].answers.size());
        EXPECT_EQ(shown.back().response, cases[i].response);
        EXPECT_EQ(shown.back().chosenPath, cases[i].chosen);
    }
    // Only what the user chose is granted to the sandbox.
    EXPECT_TRUE(sim::SecurityScope::shared().isGranted("/Volumes/ok"));
    EXPECT_FALSE(sim::SecurityScope::shared().isGranted("/Volumes/no"));
}

TEST_F(NSOpenPanelTest, ABegunPanelAnswersOnTheMainLoopAndCloseEndsItCancelled) {
    std::vector<NSModalResponse> ended;
    answer(PanelAnswer::choose("/Volumes/ok"));
    auto panel = folderPanel();
    // begin returns at once with the panel shown; the queued answer is played and the handler
    // called on the next run of the main loop.
    panel->begin([&](NSModalResponse r) { ended.push_back(r); });
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(ended.empty()) << "the user acts after the caller returns";
    runFor(0);
    EXPECT_EQ(ended, std::vector<NSModalResponse>{NSModalResponseOK});
    // The chosen folder's URL ends in a slash.
    EXPECT_EQ(panel->url()->absoluteString(), "file:///Volumes/ok/");

    answer(PanelAnswer::choose("/Volumes/ok"));
    auto closed = folderPanel();
    closed->begin([&](NSModalResponse r) { ended.push_back(r); });
    // close ends the begun panel at once with Cancel, before the loop runs, and leaves its queued
    // answer untaken.
    closed->close();
    EXPECT_EQ(ended, (std::vector<NSModalResponse>{NSModalResponseOK, NSModalResponseCancel}));
    runFor(0);
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_FALSE(closed->url());
    EXPECT_EQ(sim::FilePanels::shared().pendingAnswers(), 1u) << "a closed panel takes no answer";
    // Closing a second time does not call the handler again.
    closed->close();
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(NSOpenPanelTest, TheUserPressesTheButtonsOfTheAccessoryViewDepthFirst) {
    auto log = PressLog::make();
    auto accessory = NSView::make(CGRect::make(0, 0, 300, 60));
    auto inner = NSView::make(CGRect::make(100, 0, 200, 60));
    auto first = NSButton::buttonWithTitle("First", log, "pressed:");
    accessory->addSubview(first);
    // first is added before inner, so depth-first order is First, then Second inside inner.
    accessory->addSubview(inner);
    inner->addSubview(NSButton::buttonWithTitle("Second", log, "pressed:"));
    // Disabled, First ignores its press at index 0.
    first->setEnabled(false);
    auto panel = folderPanel();
    panel->setAccessoryView(accessory);
    // Index 1 presses Second, index 0 hits the disabled First, and index 2 is past the two
    // buttons. The choice then ends the panel with OK.
    for (auto a : {PanelAnswer::pressAccessoryButton(1), PanelAnswer::pressAccessoryButton(0), PanelAnswer::pressAccessoryButton(2),
                   PanelAnswer::choose("/Volumes/ok")})
        answer(a);
    EXPECT_EQ(panel->runModal(), NSModalResponseOK);
    EXPECT_EQ(log->pressed, std::vector<std::string>{"Second"}) << "a disabled button and a missing one do nothing";
    auto shown = sim::FilePanels::shared().shownPanels();
    ASSERT_EQ(shown.size(), 1u);
    // The record lists every accessory button in depth-first order, the disabled one included.
    EXPECT_EQ(shown[0].accessoryButtons, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(shown[0].answers.size(), 4u);
}
