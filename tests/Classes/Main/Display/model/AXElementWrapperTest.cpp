/*
 * Checks how AXElementWrapper reads accessibility attributes from a simulated machine and how
 * findMenuItem searches a menu bar by command character and modifier code. Each test registers
 * processes, windows and menus through the fixture, then wraps their elements with
 * AXElementWrapper::make. Faults added to the accessibility server make reads fail or return
 * values of the wrong kind. The failure loop clears those faults and restores trust after every
 * case, so each case tests only its own failure.
 */
#include "Main/Display/model/AXElementWrapper.h"

#include "Platform/ApplicationServices/AXFixture.h"

using namespace mac;
using zorvo::AXElementWrapper;

namespace {

class AXElementWrapperTest : public test::AXFixture {
protected:
    // Leaving modifiers as nullopt models an item that reports no modifier code; the search treats
    // such an item as Command alone.
    static sim::MenuItem item(std::string title, std::string key, std::optional<std::int64_t> modifiers, bool enabled = true,
                              std::vector<sim::MenuItem> submenu = {}) {
        sim::MenuItem m;
        m.title = std::move(title);
        m.commandCharacter = std::move(key);
        m.commandModifiers = modifiers;
        m.enabled = enabled;
        m.submenu = std::move(submenu);
        return m;
    }
    // A menu has no command character and no modifiers, so only the items it holds can match.
    // Those items can be menus themselves, which the search does not enter.
    static sim::MenuItem menu(std::string title, std::vector<sim::MenuItem> items) { return item(std::move(title), "", std::nullopt, true, std::move(items)); }

    // A nullopt menu bar models an application without one, which is kept distinct from an empty
    // vector.
    std::shared_ptr<AXElementWrapper> appWith(std::optional<std::vector<sim::MenuItem>> menuBar) {
        sim::Process p;
        p.localizedName = "App";
        p.menuBar = std::move(menuBar);
        return AXElementWrapper::make(AXUIElementCreateApplication(machine().addProcess(p)));
    }
    // The title of the item found, or "" when none is.
    static std::string found(const std::shared_ptr<AXElementWrapper>& wrapper, std::int64_t modifiers, const std::string& key) {
        auto e = wrapper->findMenuItem(modifiers, key);
        // The "?" fallback separates an item that was found but whose title could not be read from
        // no item at all.
        return e ? wrapper->stringValue(kAXTitleAttribute, e).value_or("?") : "";
    }
};

TEST_F(AXElementWrapperTest, ReadsTypedValues) {
    auto pid = addApp("Notes");
    auto number = addWindow(pid, "Front", CGRect::make(0, 0, 320, 41));
    auto app = AXElementWrapper::make(AXUIElementCreateApplication(pid));
    auto w = AXElementWrapper::make(window(pid, number));
    EXPECT_EQ(w->size(), (CGSize{320, 41}));
    EXPECT_EQ(w->stringValue(kAXTitleAttribute), "Front");
    // Passing an element makes the application's wrapper read that window's title instead of its
    // own.
    EXPECT_EQ(app->stringValue(kAXTitleAttribute, w->element()), "Front");
    EXPECT_FALSE(w->boolValue(kAXMinimizedAttribute));
    auto windows = app->elementsValue(kAXWindowsAttribute);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_TRUE((*windows)[0]->isEqual(w->element().get()));
    // make gives an empty pointer for a null element.
    EXPECT_FALSE(AXElementWrapper::make(nullptr));
}

TEST_F(AXElementWrapperTest, EveryFailureReadsAsAbsent) {
    auto pid = addApp("Notes");
    auto number = addWindow(pid, "Front");
    machine().windowServer().update(number, [](sim::Window& w) { w.minimized = true; });
    auto app = AXElementWrapper::make(AXUIElementCreateApplication(pid));
    auto w = AXElementWrapper::make(window(pid, number));
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // This returns a closure, so the fault is added only when a case's arrange runs. Attribute and
    // value are copied because this lambda's parameters no longer exist by then.
    auto substitute = [&](const char* attribute, sim::AXSubstitute value) {
        return [&, attribute, value] {
            sim::AXFault f;
            f.name = attribute;
            f.value = value;
            server().addFault(f);
        };
    };
    // Each case breaks the reads in a different way, and all of them must give the same absent
    // results. Process termination comes last because the process cannot return for later cases.
    std::vector<Case> cases = {
        {"untrusted", [&] { trust(false); }},
        {"no values", [&] {
             sim::AXFault f;
             f.error = kAXErrorNoValue;
             server().addFault(f);
         }},
        {"wrong kinds", [&] {
             substitute(kAXSizeAttribute, CGPoint{320, 41})();
             substitute(kAXTitleAttribute, std::int64_t{1})();
             substitute(kAXMinimizedAttribute, std::string("true"))();
             substitute(kAXWindowsAttribute, std::string("windows"))();
         }},
        {"window closed and application gone", [&] { machine().terminateProcess(pid); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // size has no absent state, so any failure reads as (0, 0).
        EXPECT_EQ(w->size(), (CGSize{0, 0}));
        EXPECT_FALSE(w->stringValue(kAXTitleAttribute));
        EXPECT_FALSE(w->boolValue(kAXMinimizedAttribute));
        EXPECT_FALSE(app->elementsValue(kAXWindowsAttribute));
        server().clearFaults();
        trust(true);
    }
    // A list that holds something other than elements is not a list of elements.
    auto other = addApp("Other");
    // A fresh application is needed because the last case terminated the first one.
    auto otherApp = AXElementWrapper::make(AXUIElementCreateApplication(other));
    substitute(kAXWindowsAttribute, std::int64_t{3})();
    EXPECT_FALSE(otherApp->elementsValue(kAXWindowsAttribute));
}

TEST_F(AXElementWrapperTest, MenuItemSearch) {
    struct Case {
        const char* name;
        std::optional<std::vector<sim::MenuItem>> menuBar;
        std::int64_t modifiers;
        const char* key;
        const char* expected;  // title of the item found; "" for none
    };
    // Modifier 0 means Command and 4 means Control-Command. For example, a search with 4 skips
    // Find (0) and returns Full Screen (4).
    std::vector<Case> cases = {
        {"no modifiers reported counts as Command", {{menu("File", {item("Close", "W", std::nullopt)})}}, 0, "W", "Close"},
        {"disabled item is skipped", {{menu("File", {item("Close", "W", 0, false)})}}, 0, "W", ""},
        {"disabled first, enabled later",
         {{menu("File", {item("Close", "W", 0, false)}), menu("Window", {item("Close Tab", "W", 0)})}}, 0, "W", "Close Tab"},
        {"case of the command character matters", {{menu("File", {item("Close", "w", 0)})}}, 0, "W", ""},
        {"modifiers must match", {{menu("View", {item("Full Screen", "F", 0)})}}, 4, "F", ""},
        {"Control-Command", {{menu("View", {item("Find", "F", 0), item("Full Screen", "F", 4)})}}, 4, "F", "Full Screen"},
        {"first match in menu-bar order wins",
         {{menu("A", {item("First", "Q", 0)}), menu("B", {item("Second", "Q", 0)})}}, 0, "Q", "First"},
        {"submenus are not searched", {{menu("File", {menu("Recent", {item("Close", "W", 0)})})}}, 0, "W", ""},
        {"item without a character", {{menu("File", {item("Close", "", 0)})}}, 0, "", ""},
        {"no menu bar", std::nullopt, 0, "W", ""},
        {"empty menu bar", std::vector<sim::MenuItem>{}, 0, "W", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(appWith(c.menuBar), c.modifiers, c.key), c.expected);
    }

    // A modifier code of the wrong kind counts as 0; a failing enabled read skips the item.
    auto app = appWith({{menu("File", {item("Close", "W", 2)})}});
    // The string substitute replaces the stored code 2, which then reads as 0 and so matches a
    // search with 0.
    sim::AXFault f;
    f.name = kAXMenuItemCmdModifiersAttribute;
    f.value = sim::AXSubstitute(std::string("two"));
    server().addFault(f);
    EXPECT_EQ(found(app, 0, "W"), "Close");
    f.name = kAXEnabledAttribute;
    // Without a substitute value the fault becomes a failing read of the enabled attribute. The
    // modifier fault is still registered alongside it.
    f.value.reset();
    server().addFault(f);
    EXPECT_EQ(found(app, 0, "W"), "");
}

TEST_F(AXElementWrapperTest, SizeOfAnElementWithoutSizeIsZero) {
    auto app = AXElementWrapper::make(AXUIElementCreateApplication(addApp("Notes")));
    // An application element has no size attribute, and the missing attribute reads as zero.
    EXPECT_EQ(app->size(), (CGSize{0, 0}));
}

}  // namespace
