#include "KZKit/NSResponder+KZTheme.h"

#include <gtest/gtest.h>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Testing/AppKitTest.h"

namespace kz {

namespace {
class ThemeTest : public mac::test::AppKitTest {
protected:
    // The machine's dark setting changes; the application posts the theme notice on the
    // distributed centre, which comes back on the main thread.
    void switchDark(bool dark) {
        int before = delivered;
        auto token = mac::NSDistributedNotificationCenter::defaultCenter()->addObserverForName(
            std::string("AppleInterfaceThemeChangedNotification"), nullptr, nullptr, [this](const auto&) { ++delivered; });
        machine().setDarkMode(dark);
        EXPECT_TRUE(runUntil([&] { return delivered > before; }));
        mac::NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get());
    }
    int delivered = 0;
};
}  // namespace

TEST_F(ThemeTest, TheViewClosureRunsAtOnceAndOnEveryChangeOfItsAppearance) {
    auto window = makeWindow(mac::CGRect::make(0, 0, 50, 50));
    auto view = mac::NSView::make(mac::CGRect::make(0, 0, 10, 10));
    window->contentView()->addSubview(view);
    std::vector<bool> seen;
    setThemeChangedHandler(view, [&](const auto& v, bool dark) {
        EXPECT_EQ(v, view);
        seen.push_back(dark);
    });
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    window->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameDarkAqua));
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(isDark(view));
    setThemeChangedHandler(view, nullptr);
    window->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameAqua));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ThemeTest, TheApplicationClosureFollowsTheApplicationAndTheSystemOneTheSetting) {
    auto responder = mac::NSView::make();
    std::vector<bool> app, system;
    setAppThemeChangedHandler(responder, [&](const auto&, bool dark) { app.push_back(dark); });
    setSystemThemeChangedHandler(responder, [&](const auto&, bool dark) { system.push_back(dark); });
    EXPECT_TRUE(app.empty() && system.empty()) << "assigning does not call";
    // A replaced closure keeps the one observer: each change calls once.
    setAppThemeChangedHandler(responder, [&](const auto&, bool dark) { app.push_back(dark); });

    mac::NSApplication::shared()->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameAqua));
    switchDark(true);
    EXPECT_EQ(system, (std::vector<bool>{true}));
    EXPECT_TRUE(app.empty()) << "the application's own appearance did not change";
    mac::NSApplication::shared()->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameDarkAqua));
    EXPECT_EQ(app, (std::vector<bool>{true}));
    mac::NSApplication::shared()->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameAqua));
    EXPECT_EQ(app, (std::vector<bool>{true, false})) << "the application's appearance, not the system's";

    switchDark(false);
    EXPECT_EQ(system, (std::vector<bool>{true, false})) << "light mode has no style entry";
}

TEST_F(ThemeTest, ObserversGoWithTheirResponder) {
    int calls = 0;
    {
        auto responder = mac::NSView::make();
        setAppThemeChangedHandler(responder, [&](const auto&, bool) { ++calls; });
        setSystemThemeChangedHandler(responder, [&](const auto&, bool) { ++calls; });
    }
    mac::NSApplication::shared()->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameDarkAqua));
    switchDark(true);
    EXPECT_EQ(calls, 0);
    auto responder = mac::NSView::make();
    setAppThemeChangedHandler(responder, [&](const auto&, bool) { ++calls; });
    setAppThemeChangedHandler(responder, nullptr);
    EXPECT_FALSE(appThemeChangedHandler(responder));
    mac::NSApplication::shared()->setAppearance(mac::NSAppearance::named(mac::NSAppearanceNameAqua));
    EXPECT_EQ(calls, 0);
}

}  // namespace kz
