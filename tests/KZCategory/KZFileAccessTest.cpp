#include "KZFileAccess.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "AppKit/NSColor.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/URLBookmarks.h"
#include "KZKit/String+KZPath.h"
#include "ObjC/SharedInstance.h"
#include "Sim/FilePanels.h"
#include "Sim/SecurityScope.h"
#include "Testing/MachineTest.h"

using kz::KZFileAccess;
using namespace mac;

namespace {
using sim::PanelAnswer;

class KZFileAccessTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        launch();
        for (const char* folder : {"/Volumes/Backup/Photos", "/Volumes/Media", "/Users/tester/Documents"})
            std::filesystem::create_directories(host(folder));
    }
    // The tool running on this machine; again after a reset, for a later launch.
    void launch() { addApplication("cn.mirelon.ZorvoTool", true); }
    void laterLaunch() {
        relaunch();
        launch();
    }
    std::shared_ptr<KZFileAccess> access() { return KZFileAccess::shared(); }
    void answer(PanelAnswer a) { sim::FilePanels::shared().pushAnswer(std::move(a)); }
    Dictionary stored() {
        return NSUserDefaults::standardUserDefaults()->objectForKey(KZFileAccess::bookmarksKey).dictionaryValue().value_or(Dictionary());
    }
    std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        for (const auto& [key, value] : stored()) keys.push_back(key);
        return keys;
    }
    void store(const Dictionary& bookmarks) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(bookmarks, KZFileAccess::bookmarksKey);
        defaults->synchronize();
    }
    Data bookmarkOf(const std::string& path) {
        return *bookmarkData(URL::fileURLWithPath(path), NSURLBookmarkCreationWithSecurityScope, {}, std::nullopt, nullptr);
    }
    bool reachable(const std::string& path) { return sim::SecurityScope::shared().isReachable(path); }
    // The asynchronous request's answers, in the order they came.
    std::function<void(bool)> collect() {
        return [this](bool granted) { completions_.push_back(granted); };
    }
    std::vector<bool> completions_;
};
}  // namespace

TEST_F(KZFileAccessTest, WithAnEmptyStoreNothingLoadsAndARequestShowsThePanel) {
    access()->loadAllAccessPath();
    EXPECT_FALSE(access()->loadAccess("/Volumes/Backup"));
    EXPECT_FALSE(access()->requestAccess("/Volumes/Backup", false)) << "nobody answers: cancelled";
    auto shown = sim::FilePanels::shared().shownPanels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].directory, "/Volumes/Backup");
    EXPECT_EQ(shown[0].title, KZFileAccess::localizedString("File access title"));
    EXPECT_EQ(shown[0].prompt, KZFileAccess::localizedString("File access prompt"));
    EXPECT_TRUE(shown[0].accessoryButtons.empty()) << "the modal panel never offers the root folder";
    EXPECT_TRUE(stored().empty());
}

TEST_F(KZFileAccessTest, AChosenFolderIsStoredAndLoadedAgainAtTheNextLaunch) {
    answer(PanelAnswer::choose("/Volumes/Backup"));
    ASSERT_TRUE(access()->requestAccess("/Volumes/Backup", false));
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"file:///Volumes/Backup/"});
    EXPECT_TRUE(reachable("/Volumes/Backup/Photos"));
    EXPECT_TRUE(access()->requestAccess("/Volumes/Backup/Photos", false)) << "an ancestor's bookmark serves";
    EXPECT_EQ(sim::FilePanels::shared().shownPanels().size(), 1u);

    laterLaunch();
    EXPECT_FALSE(reachable("/Volumes/Backup"));
    access()->loadAllAccessPath();
    EXPECT_TRUE(reachable("/Volumes/Backup/Photos"));
    EXPECT_TRUE(access()->loadAccess("/Volumes/Backup/Photos"));
    EXPECT_FALSE(access()->loadAccess("/Volumes/Media"));
}

TEST_F(KZFileAccessTest, TheKitsLinkOfAFolderPathFindsTheFoldersBookmark) {
    answer(PanelAnswer::choose("/Volumes/Backup"));
    ASSERT_TRUE(access()->requestAccess("/Volumes/Backup", false));
    laterLaunch();
    EXPECT_TRUE(access()->loadAccess(kz::fileUrl("/Volumes/Backup")));
    EXPECT_TRUE(reachable("/Volumes/Backup"));
}

TEST_F(KZFileAccessTest, TheDelegateEnablesOnlyTheRequestedFolder) {
    answer(PanelAnswer::choose("/Volumes/Backup/Photos"));
    EXPECT_FALSE(access()->requestAccess("/Volumes/Backup", false));
    auto model = access()->makeOpenPanelModel(URL::fileURLWithPath("/Volumes/Backup"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->delegate->paths(), (std::vector<std::string>{"/", "Volumes", "Backup"}));
    auto& panel = model->openPanel;
    EXPECT_TRUE(model->delegate->panelShouldEnableURL(panel, URL::fileURLWithPath("/Volumes/Backup")));
    EXPECT_TRUE(model->delegate->panelShouldEnableURL(panel, *URL::make("file:///Volumes/Backup")));
    EXPECT_FALSE(model->delegate->panelShouldEnableURL(panel, URL::fileURLWithPath("/Volumes/Backup/Photos")));
    EXPECT_FALSE(model->delegate->panelShouldEnableURL(panel, URL::fileURLWithPath("/Volumes")));
    EXPECT_FALSE(panel->canCreateDirectories());
    EXPECT_TRUE(panel->canChooseFiles());
    EXPECT_TRUE(panel->canChooseDirectories());
    EXPECT_FALSE(panel->allowsMultipleSelection());
    EXPECT_FALSE(panel->showsHiddenFiles());
    EXPECT_FALSE(panel->isExtensionHidden());
    EXPECT_FALSE(model->completionHandler);
    EXPECT_FALSE(model->tempAuth);
}

TEST_F(KZFileAccessTest, AMovedFolderIsStaleAndStoredAgainUnderItsNewURL) {
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "loadAllAccessPath" : "loadAccess");
        std::filesystem::remove_all(host("/Volumes/Archive"));
        std::filesystem::create_directories(host("/Volumes/Backup"));
        store({{"file:///Volumes/Backup/", bookmarkOf("/Volumes/Backup")}});
        std::filesystem::rename(host("/Volumes/Backup"), host("/Volumes/Archive"));
        laterLaunch();
        if (all)
            access()->loadAllAccessPath();
        else
            EXPECT_TRUE(access()->loadAccess("/Volumes/Backup/Photos"));
        EXPECT_EQ(storedKeys(), std::vector<std::string>{"file:///Volumes/Archive/"});
        EXPECT_TRUE(reachable("/Volumes/Archive/Photos"));
        laterLaunch();
        EXPECT_TRUE(access()->loadAccess("/Volumes/Archive")) << "the renewed bookmark is fresh";
    }
}

TEST_F(KZFileAccessTest, DamagedEntriesAreDroppedAndTheRestStillLoad) {
    Data garbage{'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k', 'm', 'a', 'r', 'k'};
    std::filesystem::create_directories(host("/Volumes/Gone"));
    Data gone = bookmarkOf("/Volumes/Gone");
    std::filesystem::remove_all(host("/Volumes/Gone"));
    store({{"file:///Volumes/Media/", garbage},
           {"file:///Volumes/Gone/", gone},
           {"file:///Volumes/Backup/", bookmarkOf("/Volumes/Backup")},
           {"file:///Volumes/Text/", "not data"},
           {"not a url", bookmarkOf("/Volumes/Media")}});
    testing::internal::CaptureStdout();
    access()->loadAllAccessPath();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error resolving bookmark data: Error Domain=NSCocoaErrorDomain Code=259 "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error resolving bookmark data: Error Domain=NSCocoaErrorDomain Code=4 "), std::string::npos) << printed;
    EXPECT_TRUE(reachable("/Volumes/Backup"));
    EXPECT_FALSE(reachable("/Volumes/Media"));
    // What is no bookmark at all, or under no URL, is left as it is.
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"file:///Volumes/Backup/", "file:///Volumes/Text/", "not a url"}));

    // A store that is no dictionary reads as empty.
    NSUserDefaults::standardUserDefaults()->setObject(Value("bookmarks"), KZFileAccess::bookmarksKey);
    EXPECT_FALSE(access()->loadAccess("/Volumes/Backup"));
}

TEST_F(KZFileAccessTest, AMissingFolderStartsThePanelAtItsNearestExistingParent) {
    struct Case {
        const char* os;
        const char* requested;
        const char* directory;
    };
    const std::vector<Case> cases = {
        {"15.1", "/Volumes/Backup/Gone/Deeper", "/Volumes/Backup"},
        {"15.1", "/Users/tester/Documents/Missing", "/Users/tester/Documents"},
        {"15.1", "/Nowhere/at/all", "/"},
        {"14.7", "/Volumes/Backup/Gone", "/Volumes/Backup"},
        {"15.0", "/Volumes/Backup/Gone", "/Volumes/Backup"},
        // The whole disk cannot be authorised: a top-level folder, or the user's home.
        {"15.7", "/Volumes/Backup/Gone/Deeper", "/Volumes"},
        {"15.7", "/Users/tester/Documents/Missing", "/Users/tester"},
        {"14.8", "/Nowhere/at/all", "/Users"},
        {"14.8", "/Volumes/Backup/Gone", "/Volumes"},
        {"26.0", "/Users", "/Users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " " + c.requested);
        int major = 0, minor = 0;
        std::sscanf(c.os, "%d.%d", &major, &minor);
        machine().setOSVersion({major, minor, 0});
        SharedInstances::clear();
        auto model = access()->makeOpenPanelModel(URL::fileURLWithPath(c.requested));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->openPanel->directoryURL()->path(), c.directory);
        EXPECT_EQ(model->delegate->url().path(), c.directory);
    }
}

TEST_F(KZFileAccessTest, TemporaryAccessLastsThisRunAndStoresNothing) {
    answer(PanelAnswer::choose("/Volumes/Media"));
    EXPECT_TRUE(access()->requestAccess("/Volumes/Media", true));
    EXPECT_TRUE(reachable("/Volumes/Media"));
    EXPECT_TRUE(stored().empty());

    answer(PanelAnswer::choose("/Volumes/Backup"));
    access()->requestAccess("/Volumes/Backup", true, collect());
    runFor(0);
    EXPECT_EQ(completions_, std::vector<bool>{true});
    EXPECT_TRUE(stored().empty());

    laterLaunch();
    access()->loadAllAccessPath();
    EXPECT_FALSE(reachable("/Volumes/Media"));
    EXPECT_FALSE(access()->requestAccess("/Volumes/Media", true)) << "asked again, and cancelled";
}

TEST_F(KZFileAccessTest, ARootBookmarkMakesEveryFolderAccessible) {
    store({{"file:///", bookmarkOf("/")}});
    access()->requestAccess("/Volumes/", false, collect());
    EXPECT_EQ(completions_, std::vector<bool>{true}) << "at once, before returning";
    EXPECT_TRUE(sim::FilePanels::shared().shownPanels().empty());
    EXPECT_TRUE(reachable("/Volumes/Media"));
}

TEST_F(KZFileAccessTest, AnAsynchronousRequestAnswersWithItsPanelsChoice) {
    answer(PanelAnswer::cancel());
    answer(PanelAnswer::choose("/Volumes/Media"));
    access()->requestAccess("/Volumes/Backup", false, collect());
    EXPECT_TRUE(access()->openPanelModel());
    EXPECT_TRUE(completions_.empty());
    runFor(0);
    EXPECT_EQ(completions_, std::vector<bool>{false});
    EXPECT_FALSE(access()->openPanelModel());

    access()->requestAccess(URL::fileURLWithPath("/Volumes/Media"), false, collect());
    runFor(0);
    EXPECT_EQ(completions_, (std::vector<bool>{false, true}));
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"file:///Volumes/Media/"});
    EXPECT_FALSE(sim::FilePanels::shared().shownPanels().back().modal);
}

TEST_F(KZFileAccessTest, OverlappingRequestsEachCompleteWithTheirOwnPanelsChoice) {
    answer(PanelAnswer::choose("/Volumes/Backup"));
    answer(PanelAnswer::choose("/Volumes/Media"));
    std::vector<std::pair<std::string, bool>> answered;
    access()->requestAccess("/Volumes/Backup", false, [&](bool granted) { answered.push_back({"backup", granted}); });
    access()->requestAccess("/Volumes/Media", false, [&](bool granted) { answered.push_back({"media", granted}); });
    runFor(0);
    EXPECT_EQ(answered, (std::vector<std::pair<std::string, bool>>{{"backup", true}, {"media", true}}));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"file:///Volumes/Backup/", "file:///Volumes/Media/"}));
    EXPECT_FALSE(access()->openPanelModel());
}

TEST_F(KZFileAccessTest, TheRootFolderButtonIsOfferedOnlyWhereTheWholeDiskCanBeAuthorised) {
    struct Case {
        const char* what;
        int minor;
        bool allow;
        const char* requested;
        bool modal;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"allowed on 15.1", 1, true, "/Volumes/Backup", false, true},
        {"not allowed", 1, false, "/Volumes/Backup", false, false},
        {"the whole disk cannot be authorised on 15.7", 7, true, "/Volumes/Backup", false, false},
        {"the request is for the root itself", 1, true, "/Nowhere/at/all", false, false},
        {"the modal panel", 1, true, "/Volumes/Backup", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine().setOSVersion({15, c.minor, 0});
        SharedInstances::clear();
        access()->setAllowRootOption(c.allow);
        if (c.modal)
            access()->requestAccess(c.requested, false);
        else
            access()->requestAccess(c.requested, false, collect());
        runFor(0);
        auto shown = sim::FilePanels::shared().shownPanels().back();
        EXPECT_EQ(shown.accessoryButtons, c.offered ? std::vector<std::string>{KZFileAccess::localizedString("Authorization root directory")}
                                                    : std::vector<std::string>{});
    }
}

TEST_F(KZFileAccessTest, TheRootFolderButtonHandsTheRequestOnSoThatExactlyOneAnswerComes) {
    machine().setOSVersion({15, 1, 0});
    access()->setAllowRootOption(true);
    answer(PanelAnswer::pressAccessoryButton(0));
    answer(PanelAnswer::choose("/"));
    access()->requestAccess("/Volumes/Backup", false, collect());
    auto first = access()->openPanelModel();
    ASSERT_TRUE(first);
    auto buttons = first->openPanel->accessoryButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(first->openPanel->isAccessoryViewDisclosed());
    EXPECT_EQ(buttons[0]->bezelColor(), NSColor::controlAccentColor());

    runFor(0.1);
    EXPECT_FALSE(first->openPanel->isVisible()) << "the button closed its panel";
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_TRUE(completions_.empty()) << "the closed panel has no one to answer";
    EXPECT_EQ(sim::FilePanels::shared().shownPanels().size(), 1u);
    runFor(0.2);
    EXPECT_EQ(completions_, std::vector<bool>{true});
    auto shown = sim::FilePanels::shared().shownPanels();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].response, NSModalResponseCancel);
    EXPECT_EQ(shown[1].directory, "/");
    EXPECT_TRUE(shown[1].accessoryButtons.empty());
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"file:///"});
    EXPECT_TRUE(reachable("/Volumes/Backup"));
    runFor(1);
    EXPECT_EQ(completions_.size(), 1u);
}

TEST_F(KZFileAccessTest, CancellingRemovesOnlyTheFoldersOwnEntry) {
    store({{"file:///Volumes/", bookmarkOf("/Volumes")}, {"file:///Volumes/Media/", bookmarkOf("/Volumes/Media")}});
    access()->cancelAccess("/Volumes/Backup");
    EXPECT_EQ(storedKeys().size(), 2u);
    access()->cancelAccess("/Volumes/Media");
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"file:///Volumes/"});
    EXPECT_TRUE(access()->loadAccess("/Volumes/Media")) << "still reachable through its parent";
    access()->cancelAllAccess();
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(KZFileAccess::bookmarksKey).isNull());
}

TEST_F(KZFileAccessTest, ALoadDropsEveryUnresolvableBookmarkInOneWriteAndLosesNothingElse) {
    // Garbage among a stale and a fresh bookmark, and keys whose climb to the root meets odd paths.
    constexpr int kGarbage = 300;
    std::filesystem::create_directories(host("/Volumes/Old"));
    Dictionary bookmarks{{"file:///Volumes/Old/", bookmarkOf("/Volumes/Old")}, {"file:///Volumes/Backup/", bookmarkOf("/Volumes/Backup")}};
    std::filesystem::rename(host("/Volumes/Old"), host("/Volumes/New"));
    for (int i = 0; i < kGarbage; ++i) bookmarks.set("file:///Volumes/G" + std::to_string(i) + "/", Data{'n', 'o'});
    for (const char* odd : {"Documents", "file:///../", "file:///a/../b/", "file:///Volumes/Backup/./x/"}) bookmarks.set(odd, "not data");
    store(bookmarks);
    laterLaunch();

    // Each write of a defaults file moves a temporary file of its own onto it (events for one name
    // would be merged while unread).
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, host("/Users/tester/Library/Preferences").c_str(), IN_MOVED_FROM), 0);
    testing::internal::CaptureStdout();
    access()->loadAllAccessPath();
    std::string printed = testing::internal::GetCapturedStdout();
    int writes = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            writes += std::string_view(reinterpret_cast<inotify_event*>(at)->name).find(".plist.tmp.") != std::string_view::npos;
    close(watch);

    EXPECT_EQ(writes, 1);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), kGarbage) << "one line per unresolvable bookmark";
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"file:///Volumes/Backup/", "Documents", "file:///../", "file:///a/../b/",
                                                      "file:///Volumes/Backup/./x/", "file:///Volumes/New/"}));
    EXPECT_TRUE(reachable("/Volumes/Backup"));
    EXPECT_TRUE(reachable("/Volumes/New"));
}
