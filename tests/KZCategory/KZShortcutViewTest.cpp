/*
 * Drives KZShortcutView, the shortcut recorder, inside a simulated AppKit application. Each test
 * clicks the view's shortcut button to start recording, sends key, modifier and mouse events
 * through the simulated machine, and checks the recorder's state, titles, icons, event monitors,
 * toasts, beeps and alerts. The fixture places the view inside a KeyCatcher filling a titled
 * window and records every shortcut the view reports through its changed handler, nullptr for a
 * cleared one. KZShortcutManager's shared instance holds the registrations and paused hot keys
 * that the tests inspect. The system release is set before the view is built, and a subclass
 * fixture overrides it to run tests on 15.1.
 */
#include "KZShortcutView.h"

#include <filesystem>

#include "AppKit/NSApplication.h"
#include "AppKit/NSEventRouter.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSUserDefaults.h"
#include "Carbon/SymbolicHotKeys.h"
#include "KZCategory/HudToasts.h"
#include "KZShortcutManager.h"
#include "ObjC/SharedInstance.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Permissions.h"
#include "Sim/SoundSettings.h"
#include "Testing/AppKitTest.h"

using kz::KZShortcut;
using kz::KZShortcutManager;
using kz::KZShortcutStyle;
using kz::KZShortcutView;
using namespace mac;

namespace {

// The view's container takes the keys that reach it, so that they do not fall off the end of the
// responder chain (which beeps).
class KeyCatcher : public NSView {
    MAC_OBJECT(KeyCatcher)
public:
    static std::shared_ptr<KeyCatcher> make(const CGRect& frame) { return makeView<KeyCatcher>(frame); }
    void keyDown(const NSEventRef&) override {}

protected:
    KeyCatcher() = default;
};
MAC_OBJECT_IMPL(KeyCatcher, NSView)

class KZShortcutViewTest : public mac::test::AppKitTest {
protected:
    // Modifier flags and virtual key codes of the keys the tests press.
    static constexpr std::uint64_t kShift = NSEventModifierFlagShift, kControl = NSEventModifierFlagControl, kOption = NSEventModifierFlagOption,
                                   kCommand = NSEventModifierFlagCommand, kFunction = NSEventModifierFlagFunction;
    static constexpr std::uint16_t kA = 0, kC = 8, kK = 40, kQ = 12, kW = 13, kTab = 48, kSpace = 49, kDelete = 51, kEscape = 53, kF5 = 96,
                                   kForwardDelete = 117;

    void SetUp() override {
        AppKitTest::SetUp();
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // The tool's bundle with the kit's texts and icons as the build ships them.
        std::string app = runAsBundle("cn.mirelon.ZorvoTool");
        std::error_code ec;
        std::filesystem::create_directories(host(app + "/Contents/Frameworks"));
        std::filesystem::copy(mac::test::BuildFolder() + "/ZorvoTool.app/Contents/Frameworks/KZCategory.framework",
                              host(app + "/Contents/Frameworks/KZCategory.framework"), std::filesystem::copy_options::recursive, ec);
        // The error_code overload of copy reports a failure here, with its message, instead of
        // throwing out of SetUp.
        ASSERT_FALSE(ec) << ec.message();
        // Set before the view is made, since the release is read once per launch and decides the
        // button layout; os() is virtual, so the fallback fixture's 15.1 takes effect here.
        machine().setOSVersion(os());
        // Keyboard navigation on, so that the shortcut button can take the focus.
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(Dictionary{{"AppleKeyboardUIMode", 2}}, NSGlobalDomain);
        window_ = makeWindow(CGRect::make(100, 100, 400, 200), NSWindowStyleMaskTitled);
        catcher_ = KeyCatcher::make(CGRect::make(0, 0, 400, 200));
        window_->setContentView(catcher_);
        view_ = KZShortcutView::make(CGRect::make(50, 80, 200, 30));
        catcher_->addSubview(view_);
        // Every report is appended to changes_, nullptr for a cleared shortcut, and the handler
        // also checks that the view passes itself.
        view_->setChangedHandler([this](const std::shared_ptr<KZShortcutView>& view, const std::shared_ptr<KZShortcut>& shortcut) {
            EXPECT_EQ(view, view_);
            changes_.push_back(shortcut);
        });
        window_->makeKeyAndOrderFront(nullptr);
        commit();
    }

    // The release the machine runs, read once per launch.
    virtual sim::OSVersion os() const { return {15, 3, 0}; }
    std::shared_ptr<KZShortcutManager> manager() { return KZShortcutManager::shared(); }
    // Commits before clicking so the button has its frame and the click at (20, 10) in its
    // coordinates lands on it, and again afterwards so the recording state is in place. The ASSERT
    // ends only this helper, not the calling test, as with any gtest fatal assertion in a
    // subroutine.
    void startRecording() {
        commit();
        click(*view_->shortcutBtn(), {20, 10});
        commit();
        ASSERT_TRUE(view_->recording());
    }
    // The keys the application gets after the recorder's monitors: those the recorder passes on.
    void watchPassedKeys() {
        // Any earlier watcher is removed first so each case has exactly one; it is added after
        // startRecording so it sees only what the recorder returns.
        passed_.clear();
        if (watcher_) NSEvent::removeMonitor(watcher_);
        // Returning the event passes it on unchanged to the application.
        watcher_ = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeKeyDown), [this](const NSEventRef& event) {
            passed_.push_back(event->keyCode());
            return event;
        });
    }
    void TearDown() override {
        if (watcher_) NSEvent::removeMonitor(watcher_);
        AppKitTest::TearDown();
    }
    // Both halves of the key stroke, then a zero-length run so the events are delivered before the
    // test looks.
    void press(std::uint16_t key, std::uint64_t flags) {
        machine().keyDown(key, flags);
        machine().keyUp(key, flags);
        runFor(0);
    }
    // Counts every alert sound played so far; tests compare it against a count taken before the
    // action.
    std::size_t beeps() const { return sim::SoundSettings::shared().alertSoundsPlayed().size(); }
    std::string title() const { return view_->shortcutBtn()->title(); }
    // Expectations use the kit's localized strings, so they hold whatever the translation.
    static std::string text(const std::string& key) { return KZShortcutManager::localizedString(key); }

    std::shared_ptr<NSWindow> window_;
    std::shared_ptr<KeyCatcher> catcher_;
    std::shared_ptr<KZShortcutView> view_;
    std::vector<std::shared_ptr<KZShortcut>> changes_;
    std::vector<std::uint16_t> passed_;
    ObjectRef watcher_;
};

}  // namespace

TEST_F(KZShortcutViewTest, RecordsTheNextAcceptableShortcutWithoutRegisteringIt) {
    // The initial title comes from the manager's config, and the clear button stays hidden until
    // recording starts.
    EXPECT_EQ(title(), manager()->config()->titleForEmpty());
    EXPECT_EQ(view_->shortcutBtn()->toolTip(), text("Click to edit"));
    EXPECT_TRUE(view_->clearBtn()->isHidden());
    // Monitor count taken before recording, so the three monitors the recorder adds and later
    // removes are measured against it.
    std::size_t monitors = NSEventRouter::shared().monitorCount();

    startRecording();
    EXPECT_EQ(view_->shortcutBtn()->state(), NSControlStateValueOn);
    EXPECT_FALSE(view_->clearBtn()->isHidden());
    EXPECT_FALSE(view_->recoverBtn()->isHidden());
    // Recording gives the shortcut button the focus, which relies on the keyboard navigation mode
    // set in SetUp.
    EXPECT_EQ(window_->firstResponder(), view_->shortcutBtn());
    EXPECT_EQ(view_->monitorArr().size(), 3u);
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), monitors + 3);
    EXPECT_EQ(title(), manager()->config()->titleForEmptyAndEditing());
    EXPECT_EQ(view_->shortcutBtn()->toolTip(), title());

    // Control-Option-K is accepted at once: one report, recording ends, the button goes back off,
    // focus returns to the window and all three monitors are removed.
    press(kK, kControl | kOption);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_TRUE(changes_[0]->isEqual(KZShortcut::make(kK, kControl | kOption).get()));
    EXPECT_EQ(view_->shortcut(), changes_[0]);
    EXPECT_FALSE(view_->recording());
    EXPECT_EQ(view_->shortcutBtn()->state(), NSControlStateValueOff);
    EXPECT_TRUE(view_->clearBtn()->isHidden());
    EXPECT_EQ(window_->firstResponder(), window_);
    EXPECT_TRUE(view_->monitorArr().empty());
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), monitors);
    // The title puts the Control and Option glyphs before the key letter.
    EXPECT_EQ(title(), "\u2303\u2325K");
    EXPECT_EQ(view_->shortcutBtn()->toolTip(), text("Click to edit"));
    // Recording only reports the shortcut; registering it is left to whoever handles the change.
    EXPECT_FALSE(manager()->isRegisterd(view_->shortcut()));
}

TEST_F(KZShortcutViewTest, KeyRulesWhileRecording) {
    // Command-C goes into the main menu so one case can hit a menu's key equivalent.
    auto menu = NSMenu::make();
    auto edit = NSMenu::make("Edit");
    menu->addItemWithTitle("Edit", {}, "")->setSubmenu(edit);
    edit->addItemWithTitle("Copy", "copy:", "c");
    NSApplication::shared()->setMainMenu(menu);
    const auto current = KZShortcut::make(kK, kControl | kOption);
    struct Case {
        std::string name;
        std::uint16_t key;
        std::uint64_t flags;
        bool hasShortcut;
        bool recording;                          // after the press
        bool passedOn;                           // the window got the key
        std::optional<std::string> toast;        // the error toast's text key
        std::vector<std::optional<std::uint16_t>> changes;  // the new shortcuts' keys, none for cleared
        std::optional<std::uint16_t> shortcutAfter;
    };
    // A letter, Escape or Delete alone keep recording and pass the key on; Shift-A is refused with
    // a toast; F5 with Function is accepted; Shift-Escape ends without change; Shift-Delete and
    // Function-Forward Delete clear a held shortcut; Command-Q and Command-W end recording and
    // pass the key on; a menu's Command-C is refused with a toast while recording goes on; the
    // current shortcut ends without a report; any other acceptable combination replaces the
    // shortcut.
    const std::vector<Case> cases{
        {"a letter alone", kA, 0, false, true, true, {}, {}, {}},
        {"Escape alone", kEscape, 0, true, true, true, {}, {}, kK},
        {"Delete alone", kDelete, 0, true, true, true, {}, {}, kK},
        {"Shift-A", kA, kShift, false, true, true, "Control keys are unavailable", {}, {}},
        {"F5 with the Function flag", kF5, kFunction, false, false, false, {}, {kF5}, kF5},
        {"Shift-Escape", kEscape, kShift, true, false, false, {}, {}, kK},
        {"Shift-Delete", kDelete, kShift, true, false, false, {}, {std::nullopt}, {}},
        {"Shift-Delete without a shortcut", kDelete, kShift, false, false, false, {}, {}, {}},
        {"Function-Forward Delete", kForwardDelete, kFunction, true, false, false, {}, {std::nullopt}, {}},
        {"Command-Q", kQ, kCommand, true, false, true, {}, {}, kK},
        {"Command-W", kW, kCommand, false, false, true, {}, {}, {}},
        {"Shift-Command-Q", kQ, kCommand | kShift, false, false, false, {}, {kQ}, kQ},
        {"a menu's Command-C", kC, kCommand, true, true, false, "Shortcut has been registered by system", {}, kK},
        {"the current shortcut", kK, kControl | kOption, true, false, false, {}, {}, kK},
        {"another shortcut", kA, kControl, true, false, false, {}, {kA}, kA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state: the view holds current or nothing, and the manager
        // has no registration except the one added next.
        view_->setShortcut(c.hasShortcut ? current : nullptr);
        manager()->unregisterAllShortcuts();
        // A registered shortcut's own press goes to its hot key, never to the recorder.
        bool ownPress = c.key == kK && c.flags == (kControl | kOption);
        if (c.hasShortcut && !ownPress) manager()->registerShortcut(current, [] {});
        startRecording();
        changes_.clear();
        watchPassedKeys();
        // Beeps and toasts accumulate across cases, so each is compared against its count taken
        // just before the press.
        std::size_t beepsBefore = beeps(), toastsBefore = kz::test::Toasts(window_).size();
        press(c.key, c.flags);
        EXPECT_EQ(view_->recording(), c.recording);
        EXPECT_EQ(passed_, c.passedOn ? std::vector<std::uint16_t>{c.key} : std::vector<std::uint16_t>{});
        // A key passed on once recording ended finds no first responder and beeps, as on macOS.
        EXPECT_EQ(beeps() - beepsBefore, (c.toast ? 1u : 0u) + (c.passedOn && !c.recording ? 1u : 0u));
        auto toasts = kz::test::Toasts(window_);
        if (c.toast) {
            ASSERT_EQ(toasts.size(), toastsBefore + 1);
            EXPECT_EQ(toasts.back(), (kz::test::Toast{text(*c.toast), 20000}));
        } else {
            EXPECT_EQ(toasts.size(), toastsBefore);
        }
        ASSERT_EQ(changes_.size(), c.changes.size());
        for (std::size_t i = 0; i < changes_.size(); ++i)
            EXPECT_EQ(changes_[i] ? std::optional<std::uint16_t>(changes_[i]->keyCode()) : std::nullopt, c.changes[i]);
        EXPECT_EQ(view_->shortcut() ? std::optional<std::uint16_t>(view_->shortcut()->keyCode()) : std::nullopt, c.shortcutAfter);
        // The shortcut the view gave up is no longer registered; the one it kept still is.
        if (c.hasShortcut && !ownPress) {
            // current stays registered exactly when the view ends up keeping it; replacing or
            // clearing it unregisters it.
            EXPECT_EQ(manager()->isRegisterd(current), c.shortcutAfter == kK);
        }
        // Cases that leave recording on are ended here so the next startRecording begins from the
        // idle state.
        if (view_->recording()) view_->recoverShortcut();
        runFor(2);  // the toasts go
    }
}

TEST_F(KZShortcutViewTest, ModifierKeysShowLiveOnTheButton) {
    startRecording();
    // Modifier-only changes arrive as flagsChanged events, and each needs a run to reach the
    // recorder.
    machine().flagsChanged(kOption);
    runFor(0);
    machine().flagsChanged(kOption | kCommand);
    runFor(0);
    // With Option and then Command held, the button shows their glyphs in Option, Command order
    // while no key has been pressed.
    EXPECT_EQ(title(), "\u2325\u2318");
    machine().flagsChanged(0);
    runFor(0);
    // Releasing every modifier brings back the empty editing title without ending recording or
    // reporting anything.
    EXPECT_EQ(title(), manager()->config()->titleForEmptyAndEditing());
    EXPECT_TRUE(view_->recording());
    EXPECT_TRUE(changes_.empty());
}

// On 15.1, where Option shortcuts need Accessibility.
class KZShortcutViewFallbackTest : public KZShortcutViewTest {
protected:
    sim::OSVersion os() const override { return {15, 1, 0}; }
};

TEST_F(KZShortcutViewFallbackTest, OptionShortcutsNeedAccessibility) {
    // Accessibility is denied, so the Option-Tab press brings up the prompt.
    sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, false);
    machine().pushModalAnswer(0);  // "To Authorize"
    startRecording();
    press(kTab, kOption);
    // The press ends recording without a report and shows a single alert; its first button, chosen
    // by the queued answer, opens a URL naming the Accessibility privacy pane.
    EXPECT_FALSE(view_->recording());
    EXPECT_TRUE(changes_.empty());
    auto alerts = machine().shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, text("Kind tips"));
    EXPECT_EQ(alerts[0].informativeText, text("Accessibility Tips"));
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{text("To Authorize"), text("Cancel")}));
    auto opened = NSWorkspace::shared()->openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.back().absoluteString().find("Privacy_Accessibility"), std::string::npos);

    // A second recording with Option-Space is accepted, Accessibility still denied, and shows no
    // further alert.
    startRecording();
    press(kSpace, kOption);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0]->keyCode(), kSpace);
    EXPECT_EQ(machine().shownAlerts().size(), 1u);
}

TEST_F(KZShortcutViewTest, ShortcutsTheSystemHoldsAreRefused) {
    // The system's hot keys reach the application only while it has them suspended, as a recorder's
    // application may ask for; the check against the symbolic hot keys then refuses them.
    sim::HotKeyTable::shared().addTaken({kSpace, kCommand, "system", true});
    startRecording();
    press(kSpace, kCommand);
    EXPECT_TRUE(changes_.empty());  // the system took the press
    // The Carbon call disables all symbolic hot keys and returns a token that
    // PopSymbolicHotKeyMode needs to restore the previous mode, so the same press now reaches the
    // recorder.
    void* mode = PushSymbolicHotKeyMode(kHIHotKeyModeAllDisabled);
    std::size_t beepsBefore = beeps();
    press(kSpace, kCommand);
    EXPECT_TRUE(view_->recording());
    EXPECT_TRUE(changes_.empty());
    // The recorder refuses it against the symbolic hot keys: recording goes on, with one beep and
    // the system-registered toast.
    EXPECT_EQ(beeps(), beepsBefore + 1);
    EXPECT_EQ(kz::test::Toasts(window_).back(), (kz::test::Toast{text("Shortcut has been registered by system"), 20000}));
    PopSymbolicHotKeyMode(mode);
}

TEST_F(KZShortcutViewTest, AMouseDownOutsideTheViewEndsRecording) {
    struct Case {
        std::string name;
        std::function<void()> click;
        bool recording;
    };
    // A window owned by another application sits at (600, 400) on the window server, so a click at
    // (700, 500) lands in it.
    std::int32_t other = addApplication("com.apple.Safari");
    sim::Window w;
    w.ownerPid = other;
    w.frame = CGRect::make(600, 400, 200, 200);
    machine().windowServer().addWindow(w);
    // Another window of the application, where the view's spot in its own window lies over nothing.
    auto second = makeWindow(CGRect::make(100, 450, 400, 200), NSWindowStyleMaskTitled);
    // The view-local point (100, 15) in window coordinates; clicking that same window point in
    // second checks that the recorder looks at the window and not only the location.
    CGPoint viewSpot = view_->convertPointToView({100, 15}, nullptr);
    // A click near the view's right edge, still within its bounds, keeps recording; each of the
    // other clicks ends it.
    const std::vector<Case> cases{
        {"inside the view", [&] { click(*view_, {190, 2}); }, true},
        {"elsewhere in the window", [&] { click(*catcher_, {350, 20}); }, false},
        {"in another application", [&] { machine().click({700, 500}); }, false},
        {"at the same spot of another window", [&] {
             machine().click(serverPoint(*second, viewSpot));
             commit();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores activation and the key window, since a click elsewhere may take them
        // away.
        NSRunningApplication::currentApplication()->activate(NSApplicationActivateIgnoringOtherApps);
        window_->makeKeyAndOrderFront(nullptr);
        startRecording();
        c.click();
        runFor(0);
        EXPECT_EQ(view_->recording(), c.recording);
        if (view_->recording()) view_->recoverShortcut();
    }
}

TEST_F(KZShortcutViewTest, TheIconButtonsEndOrClear) {
    auto shortcut = KZShortcut::make(kK, kCommand | kShift);
    view_->setShortcut(shortcut);
    startRecording();
    // The recover button ends recording and keeps the shortcut without a report, which is why
    // changes_ holds only the clear's report at the end.
    view_->recoverBtn()->performClick();
    EXPECT_FALSE(view_->recording());
    EXPECT_EQ(view_->shortcut(), shortcut);
    startRecording();
    // Registered now so the clear button can be seen to unregister it.
    manager()->registerShortcut(shortcut, [] {});
    view_->clearBtn()->performClick();
    EXPECT_FALSE(view_->recording());
    EXPECT_FALSE(view_->shortcut());
    EXPECT_FALSE(manager()->isRegisterd(shortcut));
    EXPECT_EQ(changes_, (std::vector<std::shared_ptr<KZShortcut>>{nullptr}));
    // Clicking the shortcut button while recording ends it.
    startRecording();
    click(*view_->shortcutBtn(), {20, 10});
    EXPECT_FALSE(view_->recording());
}

TEST_F(KZShortcutViewTest, RecordingPausesTheViewsShortcutAndEndingResumesEveryPausedOne) {
    auto mine = KZShortcut::make(kK, kCommand | kOption);
    auto other = KZShortcut::make(kA, kCommand | kOption);
    view_->setShortcut(mine);
    // other is paused before recording starts, and recording adds the view's own shortcut, giving
    // two ignored hot keys.
    manager()->pauseMonitor(other);
    startRecording();
    EXPECT_EQ(manager()->ignoreHotKeys().size(), 2u);
    // Function-Escape ends this recording, and ending resumes every paused hot key, other
    // included.
    press(kEscape, kFunction);
    EXPECT_TRUE(manager()->ignoreHotKeys().empty());

    // A view that goes away while recording takes its monitors with it.
    std::size_t monitors = NSEventRouter::shared().monitorCount();
    // The count is taken before recording, so destroying the view mid-recording must bring the
    // router back to it.
    startRecording();
    view_->removeFromSuperview();
    view_.reset();
    EXPECT_EQ(NSEventRouter::shared().monitorCount(), monitors);
}

TEST_F(KZShortcutViewTest, LaysOutTheButtonsByTheSystemRelease) {
    struct Case {
        sim::OSVersion os;
        CGFloat x, extraWidth;
    };
    // On 15.3 the shortcut button sits 6 points to the left and is 12 wider than the view,
    // spanning -6 to 246 in a 240-wide view; on 26 it fits the view exactly.
    for (const auto& c : {Case{{15, 3, 0}, -6, 12}, Case{{26, 0, 0}, 0, 0}}) {
        SCOPED_TRACE(c.os.major);
        machine().setOSVersion(c.os);
        SharedInstances::clear();  // the release is read once per launch
        view_->setFrame(CGRect::make(10, 10, 240, 40));
        view_->layout();
        CGFloat h = view_->shortcutBtn()->frame().size.height;
        EXPECT_GT(h, 0);
        // The button keeps its own height and is centred vertically at (40 - h) / 2.
        EXPECT_EQ(view_->shortcutBtn()->frame(), CGRect::make(c.x, (40 - h) / 2, 240 + c.extraWidth, h));
        // Both icon buttons are 12 by 15 and centred at (40 - 15) / 2 = 12.5; clear sits at 225
        // and ends at 237, with recover just left of it at 213.
        EXPECT_EQ(view_->recoverBtn()->frame(), CGRect::make(213, 12.5, 12, 15));
        EXPECT_EQ(view_->clearBtn()->frame(), CGRect::make(225, 12.5, 12, 15));
    }
}

TEST_F(KZShortcutViewTest, TheTitleTakesTheConfiguredFontAndTheRecordingColour) {
    auto config = kz::KZShortcutConfig::make();
    config->setTitleFont(NSFont::boldSystemFontOfSize(20));
    config->setTitleForEmpty("Pick one");
    // The config's font and empty title reach the idle title, drawn in the label colour; recording
    // switches the colour to the placeholder colour.
    view_->setConfig(config);
    commit();
    auto idle = view_->shortcutBtn()->attributedTitle();
    EXPECT_EQ(idle.string(), "Pick one");
    EXPECT_EQ(idle.font(), config->titleFont());
    EXPECT_EQ(idle.foregroundColor(), NSColor::labelColor());
    startRecording();
    EXPECT_EQ(view_->shortcutBtn()->attributedTitle().foregroundColor(), NSColor::placeholderTextColor());
}

namespace {
// The lightest and darkest grey level over a rectangle of the window's committed picture.
std::pair<int, int> lightestAndDarkest(const mac::test::AppKitTest& fixture, const NSWindow& window, const CGRect& rect,
                                       const std::function<RGBA8(const NSWindow&, CGPoint)>& pixel) {
    // Starting from the opposite extremes means the first sample sets both; an empty rectangle
    // returns (0, 255).
    int lightest = 0, darkest = 255;
    // Samples each pixel centre, half a point in from the rectangle's edges, one point apart.
    for (CGFloat y = rect.minY() + 0.5; y < rect.maxY(); y += 1)
        for (CGFloat x = rect.minX() + 0.5; x < rect.maxX(); x += 1) {
            RGBA8 p = pixel(window, {x, y});
            // Plain average of the three colour channels, alpha ignored.
            int grey = (p.r + p.g + p.b) / 3;
            lightest = std::max(lightest, grey);
            darkest = std::min(darkest, grey);
        }
    (void)fixture;
    return {lightest, darkest};
}
}  // namespace

TEST_F(KZShortcutViewTest, DrawsTheTitleAndTheIconsOfItsStateAndStyle) {
    // Wraps the fixture's pixel reader for the std::function parameter.
    auto pixel = [this](const NSWindow& w, CGPoint p) { return this->pixel(w, p); };
    // Passing nullptr converts to the window's own coordinates.
    auto inWindow = [&](const std::shared_ptr<NSView>& v) { return v->convertRectToView(v->bounds(), nullptr); };
    auto config = kz::KZShortcutConfig::make();
    view_->setConfig(config);
    view_->setShortcut(KZShortcut::make(kK, kCommand | kShift));
    commit();
    // Idle: the title in the label colour, no icons over the window's grey.
    CGRect title = inWindow(view_->shortcutBtn());
    CGRect icons = CGRectUnion(inWindow(view_->recoverBtn()), inWindow(view_->clearBtn()));
    auto [idleLight, idleDark] = lightestAndDarkest(*this, *window_, title, pixel);
    // The idle title is in the label colour, so its darkest pixel falls below 90.
    EXPECT_LT(idleDark, 90);
    // Measured while idle, with the icon area inset by 3 vertically; iconDark is the background
    // level the light-style icons are compared against.
    auto [iconLight, iconDark] = lightestAndDarkest(*this, *window_, CGRectInset(icons, 0, 3), pixel);
    (void)iconLight;
    (void)idleLight;

    struct Case {
        KZShortcutStyle style;
        bool white;
    };
    for (const auto& c : {Case{KZShortcutStyle::dark, true}, Case{KZShortcutStyle::light, false}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        config->setStyle(c.style);
        view_->setConfig(config);
        // Only the first style starts recording; the second one keeps the recording already
        // running.
        if (!view_->recording()) startRecording();
        commit();
        commit();  // the icons the view chose in its pass draw in the next one
        auto [light, dark] = lightestAndDarkest(*this, *window_, icons, pixel);
        if (c.white) {
            EXPECT_GT(light, 250);  // white icons over the grey
        } else {
            EXPECT_LT(dark, 60);  // black icons
            // In the light style the icons must be at least 100 levels darker than the background
            // measured while idle.
            EXPECT_LT(dark, iconDark - 100);
        }
    }
    // While recording the title takes the placeholder colour: lighter than the idle label colour.
    auto [recordingLight, recordingDark] = lightestAndDarkest(*this, *window_, CGRect::make(title.minX(), title.minY(), icons.minX() - title.minX(), title.height()), pixel);
    (void)recordingLight;
    // While recording, the placeholder colour makes the title's darkest pixel at least 40 levels
    // lighter than the idle title's.
    EXPECT_GT(recordingDark, idleDark + 40);
}
