/*
 * Checks KZShortcutManager's static rules for whether a shortcut may be used. valid() asks for
 * Control, Option or Command unless the key is a function key. alreadyTaken() searches a menu tree
 * at any depth for an item whose key equivalent and modifiers match exactly.
 * alreadyTakenBySystem() also counts the application's main menu and the enabled symbolic hot keys
 * of the simulated hot-key table. The Option checks depend on the OS release and on Accessibility
 * trust, and the last test follows both buttons of the alert that offers to authorise or clear.
 */
#include "KZShortcutManager.h"

#include <gtest/gtest.h>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/UnicodeText.h"
#include "ObjC/SharedInstance.h"
#include "Sim/HotKeyTable.h"
#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZShortcut;
using kz::KZShortcutManager;

namespace {

// Bit values of AppKit's modifier flags for Shift, Control, Option, Command and Function.
constexpr std::uint64_t kShiftBit = 0x20000, kControlBit = 0x40000, kOptionBit = 0x80000, kCommandBit = 0x100000, kFunctionBit = 0x800000;
// Virtual key codes of the keys the names give.
constexpr std::uint16_t kKeyA = 0, kKeyC = 8, kKeyTab = 48, kKeySpace = 49, kKeyF5 = 96;

// A key whose character on the keyboard's layout is a given one (the US layout has no Ö).
class LayoutKey : public KZShortcut {
    MAC_OBJECT(LayoutKey)
public:
    static std::shared_ptr<LayoutKey> make(std::string text, std::uint64_t flags) { return alloc<LayoutKey>(std::move(text), flags); }
    // Menu matching compares key equivalents with this text, so a test can use a letter the active
    // layout lacks.
    std::string keyCodeStringForKeyEquivalent() const override { return text_; }

protected:
    LayoutKey(std::string text, std::uint64_t flags) : KZShortcut(41, flags), text_(std::move(text)) {}

private:
    std::string text_;
};
MAC_OBJECT_IMPL(LayoutKey, KZShortcut)

class KZShortcutChecksTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        addApplication("cn.mirelon.ZorvoTool", true);
    }
    // Goes through alreadyTakenBySystem, which reads both the main menu and the hot-key table.
    static bool taken(std::uint16_t key, std::uint64_t flags) { return KZShortcutManager::alreadyTakenBySystem(*KZShortcut::make(key, flags)); }
};

TEST_F(KZShortcutChecksTest, AShortcutNeedsControlOptionOrCommandUnlessItIsAFunctionKey) {
    struct Case {
        std::uint16_t key;
        std::uint64_t flags;
        bool valid;
    };
    // A plain key with Shift or with no modifier is refused, and F5 needs nothing. Any one of
    // Control, Option or Command suffices, with or without Shift.
    const std::vector<Case> cases{
        {kKeyA, kShiftBit, false}, {kKeyA, 0, false}, {kKeyF5, 0, true}, {kKeyF5, kFunctionBit, true}, {kKeyA, kControlBit, true}, {kKeyA, kOptionBit, true}, {kKeyA, kCommandBit | kShiftBit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.flags));
        EXPECT_EQ(KZShortcutManager::valid(*KZShortcut::make(c.key, c.flags)), c.valid);
    }
}

TEST_F(KZShortcutChecksTest, MenusTakeTheirKeyEquivalentsAtAnyDepth) {
    auto bar = NSMenu::make();
    auto edit = NSMenu::make("Edit");
    auto deeper = NSMenu::make("Find");
    // The items nest bar, then Edit, then Find, so Find Next sits two submenus down.
    bar->addItemWithTitle("Edit", {}, "")->setSubmenu(edit);
    edit->addItemWithTitle("Copy", "copy:", "c");
    edit->addItemWithTitle("Find", {}, "")->setSubmenu(deeper);
    deeper->addItemWithTitle("Find Next", "findNext:", "G");
    // An item without an equivalent whose mask happens to equal a shortcut's flags.
    edit->addItemWithTitle("Plain", "plain:", "")->setKeyEquivalentModifierMask(kCommandBit);
    struct Case {
        std::uint16_t key;
        std::uint64_t flags;
        bool taken;
    };
    // Modifiers must match exactly: Command-C is taken, Shift-Command-C is not. Key 56 with
    // Command would match Plain if an empty key text equalled its empty equivalent; it does not,
    // so items without equivalents are skipped.
    const std::vector<Case> cases{
        {kKeyC, kCommandBit, true},
        {kKeyC, kCommandBit | kShiftBit, false},
        {5, kCommandBit | kShiftBit, true},   // G written in upper case holds Shift
        {5, kCommandBit, false},
        {56, kCommandBit, false},          // a modifier key alone has no equivalent text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.flags));
        EXPECT_EQ(KZShortcutManager::alreadyTaken(*KZShortcut::make(c.key, c.flags), bar), c.taken);
    }
    // With no menu, nothing is taken.
    EXPECT_FALSE(KZShortcutManager::alreadyTaken(*KZShortcut::make(kKeyC, kCommandBit), nullptr));
    // The application's main menu counts as the system's.
    EXPECT_FALSE(taken(kKeyC, kCommandBit));
    // Before this the same Command-C was free to the system check; once the bar is the main menu,
    // its Copy item takes it.
    NSApplication::shared()->setMainMenu(bar);
    EXPECT_TRUE(taken(kKeyC, kCommandBit));
}

// Menu items hold the characters of the keys that have names (" ", "\r", "\t", AppKit's function-key
// characters), and letters beyond ASCII in either case.
TEST_F(KZShortcutChecksTest, NamedKeysAndAnyLetterMatchTheMenusKeyEquivalents) {
    auto bar = NSMenu::make();
    auto file = NSMenu::make("File");
    bar->addItemWithTitle("File", {}, "")->setSubmenu(file);
    auto add = [&](const char* title, std::u16string equivalent, std::uint64_t mask) {
        file->addItemWithTitle(title, "act:", StringFromUTF16(equivalent))->setKeyEquivalentModifierMask(mask);
    };
    add("Search", u" ", kCommandBit);
    add("Send", u"\r", kCommandBit);
    add("Next Tab", u"\t", kCommandBit | kOptionBit);
    add("Help", std::u16string(1, NSF1FunctionKey), kCommandBit);
    // F20's character, nineteen past F1 in AppKit's contiguous function-key range.
    add("Last", std::u16string(1, static_cast<char16_t>(NSF1FunctionKey + 19)), kCommandBit);
    // The backspace character is matched by key 51, the delete key.
    add("Delete", std::u16string(1, NSBackspaceCharacter), kCommandBit);
    add("Top", std::u16string(1, NSUpArrowFunctionKey), kCommandBit);
    add("Open", u"Ö", kCommandBit);
    NSApplication::shared()->setMainMenu(bar);
    struct Case {
        const char* what;
        std::shared_ptr<KZShortcut> shortcut;
        bool taken;
    };
    // Each named key matches only with its item's exact mask. Tab is taken with Option-Command but
    // not with Command alone, and F2 and down have no items.
    const std::vector<Case> cases{
        {"command-space", KZShortcut::make(kKeySpace, kCommandBit), true},
        {"shift-command-space", KZShortcut::make(kKeySpace, kCommandBit | kShiftBit), false},
        {"command-return", KZShortcut::make(36, kCommandBit), true},
        {"option-command-tab", KZShortcut::make(kKeyTab, kCommandBit | kOptionBit), true},
        {"command-tab", KZShortcut::make(kKeyTab, kCommandBit), false},
        {"command-F1", KZShortcut::make(122, kCommandBit), true},
        {"command-F2", KZShortcut::make(120, kCommandBit), false},
        {"command-F20", KZShortcut::make(90, kCommandBit), true},
        {"command-delete", KZShortcut::make(51, kCommandBit), true},
        {"command-up", KZShortcut::make(126, kCommandBit), true},
        {"command-down", KZShortcut::make(125, kCommandBit), false},
        {"shift-command-ö: Ö holds Shift", LayoutKey::make("ö", kCommandBit | kShiftBit), true},
        {"command-ö", LayoutKey::make("ö", kCommandBit), false},
    };
    // These go through the system check, which finds the items through the main menu set above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KZShortcutManager::alreadyTakenBySystem(*c.shortcut), c.taken);
    }
}

TEST_F(KZShortcutChecksTest, OnlyEnabledSymbolicHotKeysWithTheExactModifiersTakeAShortcut) {
    auto& table = sim::HotKeyTable::shared();
    // Each entry names a key, a mask, an owner and whether it is enabled.
    table.addTaken({kKeySpace, kCommandBit, "system", true});                  // Spotlight
    table.addTaken({kKeySpace, kCommandBit | kOptionBit, "system", false});       // disabled
    table.addTaken({kKeyTab, kControlBit | kShiftBit, "system", true});
    table.addTaken({kKeyA, kControlBit | kOptionBit, "com.example.other", true});  // another application's, not symbolic
    struct Case {
        std::uint16_t key;
        std::uint64_t flags;
        bool taken;
    };
    // Only an enabled entry owned by "system" with the very same modifiers counts. Control-Tab is
    // free though Control-Shift-Tab is taken, the disabled Option-Command-Space is free, and the
    // other application's Control-Option-A is not a symbolic hot key.
    const std::vector<Case> cases{
        {kKeySpace, kCommandBit, true}, {kKeySpace, kCommandBit | kOptionBit, false}, {kKeyTab, kControlBit, false}, {kKeyTab, kControlBit | kShiftBit, true}, {kKeyA, kControlBit | kOptionBit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.flags));
        EXPECT_EQ(taken(c.key, c.flags), c.taken);
    }
}

TEST_F(KZShortcutChecksTest, OptionShortcutsNeedAccessibilityOnlyInTheFallbackWindow) {
    struct Case {
        sim::OSVersion os;
        bool trusted;
        bool optionTab, optionSpace, optionShiftA, commandOptionA;
    };
    // Only 15.1 without trust refuses Option-Tab and Option-Shift-A. Option-Space and
    // Command-Option-A pass in every case, and trust or a release outside the window lets all of
    // them pass.
    const std::vector<Case> cases{
        {{15, 1, 0}, false, false, true, false, true},
        {{15, 1, 0}, true, true, true, true, true},
        {{15, 3, 0}, false, true, true, true, true},
        {{14, 7, 0}, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.os.minor) + " " + std::to_string(c.trusted));
        machine().setOSVersion(c.os);
        SharedInstances::clear();  // the release is read once per launch
        sim::Permissions::shared().setGranted(sim::Permissions::Kind::accessibility, c.trusted);
        // The window runs from 15.0 up to, but not including, 15.3.
        EXPECT_EQ(KZShortcutManager::optionModifierInvalidInCurrentSystem(), c.os.major == 15 && c.os.minor < 3);
        EXPECT_EQ(KZShortcutManager::validWithOptionModifier(*KZShortcut::make(kKeyTab, kOptionBit)), c.optionTab);
        EXPECT_EQ(KZShortcutManager::validWithOptionModifier(*KZShortcut::make(kKeySpace, kOptionBit)), c.optionSpace);
        EXPECT_EQ(KZShortcutManager::validWithOptionModifier(*KZShortcut::make(kKeyA, kOptionBit | kShiftBit)), c.optionShiftA);
        EXPECT_EQ(KZShortcutManager::validWithOptionModifier(*KZShortcut::make(kKeyA, kOptionBit | kCommandBit)), c.commandOptionA);
        // A list is valid only when each member is; Option-Space passes, so the result follows
        // Option-Tab.
        EXPECT_EQ(KZShortcutManager::validWithOptionModifier({KZShortcut::make(kKeySpace, kOptionBit), KZShortcut::make(kKeyTab, kOptionBit)}), c.optionTab);
        // An empty list is valid.
        EXPECT_TRUE(KZShortcutManager::validWithOptionModifier(std::vector<std::shared_ptr<KZShortcut>>{}));
    }
}

TEST_F(KZShortcutChecksTest, TheOptionAlertEitherClearsOrOpensThePaneAndQuitsASecondLater) {
    int cleared = 0;
    // Answer 1 picks the second button, Clear Option Shortcuts.
    machine().pushModalAnswer(1);
    KZShortcutManager::showAuthAccessibilityOrClearAlertForOptionModifier([&] { ++cleared; });
    // Two seconds is past the one-second delay the other button waits before quitting, so no quit
    // follows clearing.
    runFor(2);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(NSApplication::shared()->isTerminated());
    EXPECT_TRUE(NSWorkspace::shared()->openedURLs().empty());
    ASSERT_EQ(machine().shownAlerts().size(), 1u);
    auto alert = machine().shownAlerts()[0];
    EXPECT_EQ(alert.style, NSAlertStyleWarning);
    EXPECT_EQ(alert.messageText, KZShortcutManager::localizedString("Kind tips"));
    EXPECT_EQ(alert.informativeText, KZShortcutManager::localizedString("Option Modifier Tips"));
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{KZShortcutManager::localizedString("Auth Accessibility"),
                                                       KZShortcutManager::localizedString("Clear Option Shortcuts")}));

    // Answer 0 picks Auth Accessibility: it opens the Accessibility privacy pane and does not run
    // the clearing block.
    machine().pushModalAnswer(0);
    KZShortcutManager::showAuthAccessibilityOrClearAlertForOptionModifier([&] { ++cleared; });
    EXPECT_EQ(cleared, 1);
    ASSERT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_NE(NSWorkspace::shared()->openedURLs()[0].absoluteString().find("Privacy_Accessibility"), std::string::npos);
    // Termination comes one second after the answer: not yet at 0.9, done at 1.0.
    runFor(0.9);
    EXPECT_FALSE(NSApplication::shared()->isTerminated());
    runFor(0.1);
    EXPECT_TRUE(NSApplication::shared()->isTerminated());
}

}  // namespace
