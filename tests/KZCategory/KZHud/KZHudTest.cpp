#include "KZHud/KZHud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "AppKit/NSApplication.h"
#include "AppKit/NSProgressIndicator.h"
#include "KZHud/KZHudProgressView.h"
#include "Sim/Machine.h"
#include "Sim/PNGImage.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using kz::KZHud;
using kz::KZHudProgressView;
using kz::KZHudStyle;

namespace {

int Luminance(RGBA8 p) { return (p.r + p.g + p.b) / 3; }

class KZHudTest : public test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(100, 100, 400, 300), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
        window->setBackgroundColor(NSColor::colorWithWhite(0.5, 1));
        window->makeKeyAndOrderFront();
        commit();
    }
    // The covered window as the screen shows it, the overlay and the HUD over it.
    sim::BitmapRef composite() {
        commit();
        return machine().compositor().renderArea(machine().windowServer(), CGFlip(window->frame()));
    }
    // A pixel of the composite at a point of a view's space.
    RGBA8 at(const sim::BitmapRef& picture, const NSView& view, CGPoint point) {
        CGPoint screen = view.window()->convertPointToScreen(view.convertPointToView(point, nullptr));
        int x = static_cast<int>(std::floor(screen.x - window->frame().origin.x));
        int y = picture->height - 1 - static_cast<int>(std::floor(screen.y - window->frame().origin.y));
        return RGBA8::fromPremultiplied(picture->pixel(x, y));
    }
    // The lightest and darkest pixel over a view's bounds.
    std::pair<int, int> luminanceRange(const sim::BitmapRef& picture, const NSView& view) {
        int lo = 255, hi = 0;
        CGRect b = view.bounds();
        for (CGFloat x = b.minX() + 0.5; x < b.maxX(); x += 1)
            for (CGFloat y = b.minY() + 0.5; y < b.maxY(); y += 1) {
                int l = Luminance(at(picture, view, {x, y}));
                lo = std::min(lo, l), hi = std::max(hi, l);
            }
        return {lo, hi};
    }
    // The tool runs from its bundle, with the kit's images as the build ships them.
    void shipKitResources() {
        std::string app = runAsBundle("cn.mirelon.ZorvoTool", Dictionary{{"CFBundleName", "ZorvoTool"}});
        std::error_code ec;
        std::filesystem::create_directories(host(app + "/Contents/Frameworks"));
        std::filesystem::copy(test::BuildFolder() + "/ZorvoTool.app/Contents/Frameworks/KZCategory.framework",
                              host(app + "/Contents/Frameworks/KZCategory.framework"), std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    std::shared_ptr<NSWindow> window;
};

TEST_F(KZHudTest, APanelIsSizedAroundItsTextAndViewAndCentredOverTheWindow) {
    auto label = KZHud::makeTextLabel();
    auto measure = [&](const std::string& text) {
        label->setStringValue(text);
        return label->cell()->cellSizeForBounds(CGRect::make(0, 0, 260, 1e9));
    };
    struct Case {
        std::string text;
        bool icon;
    };
    const std::vector<Case> cases{{"", false}, {"", true}, {"Saved", false}, {"a", false}, {"Saved", true},
                                  {std::string(200, 'w') + " wraps onto several lines within the label's width", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.icon ? " with an icon" : ""));
        CGSize t = c.text.empty() ? CGSize{} : measure(c.text);
        auto icon = c.icon ? NSView::make(CGRect::make(0, 0, 40, 40)) : nullptr;
        auto hud = KZHud::showCustomView(icon, c.text, window);
        CGFloat h = c.icon ? (t.height > 0 ? t.height + 20 : 0) + 80 : t.height + 40;
        CGFloat w = std::max((c.icon ? std::max(t.width, 40.0) : t.width) + 40, h);
        EXPECT_EQ(hud->frame().size, (CGSize{w, h}));
        EXPECT_EQ(hud->hudView()->frame(), CGRect::make(0, 0, w, h));
        EXPECT_LE(hud->textLabel()->frame().size.width, 260);
        EXPECT_EQ(hud->textLabel()->frame().origin, (c.icon ? CGPoint{(w - t.width) / 2, 80} : CGPoint{20, 20}));
        if (icon) {
            EXPECT_EQ(icon->frame().origin, (CGPoint{(w - 40) / 2, 20}));
        }
        CGRect p = window->frame();
        EXPECT_EQ(hud->frame().origin, (CGPoint{p.origin.x + (p.size.width - w) / 2, p.origin.y + (p.size.height - h) / 2}));
        KZHud::hideHUD(hud);
    }
    // The two fixed sizes of an empty text.
    EXPECT_EQ(KZHud::showText("", window, -1)->frame().size, (CGSize{40, 40}));
    EXPECT_EQ(KZHud::showCustomView(NSView::make(CGRect::make(0, 0, 40, 40)), "", window)->frame().size, (CGSize{80, 80}));
}

TEST_F(KZHudTest, EveryKindDrawsInTheColoursOfItsStyle) {
    shipKitResources();
    // Points of the 40 x 40 status images (image pixels, from the top left) inked by only one of them.
    const CGPoint onlyTheTick{12, 22}, onlyTheCross{14, 14};
    struct Case {
        KZHudStyle style;
        bool darkPanel;
    };
    for (Case c : {Case{KZHudStyle::dark, true}, Case{KZHudStyle::light, false}}) {
        SCOPED_TRACE(c.darkPanel ? "dark" : "light");
        KZHud::config().style = c.style;
        // Panels sit on fractional points, so thin strokes blend a little with the panel.
        auto ink = [&](RGBA8 p) { return c.darkPanel ? Luminance(p) > 150 : Luminance(p) < 110; };
        auto panel = [&](RGBA8 p) { return c.darkPanel ? Luminance(p) < 110 : Luminance(p) > 150; };
        auto imagePoint = [](CGPoint p) { return CGPoint{p.x + 0.5, 40 - p.y - 0.5}; };

        for (bool success : {true, false}) {
            auto hud = success ? KZHud::showSuccess("Done", window, -1) : KZHud::showError("Failed", window, -1);
            auto picture = composite();
            auto& icon = *hud->customView();
            EXPECT_TRUE(panel(at(picture, *hud->hudView(), {4, 4})));
            EXPECT_TRUE(ink(at(picture, icon, {37.5, 20})));  // the ring round both
            EXPECT_EQ(ink(at(picture, icon, imagePoint(onlyTheTick))), success);
            EXPECT_EQ(ink(at(picture, icon, imagePoint(onlyTheCross))), !success);
            auto [lo, hi] = luminanceRange(picture, *hud->textLabel());
            EXPECT_TRUE(c.darkPanel ? hi > 200 : lo < 60) << lo << "-" << hi;
            KZHud::hideHUD(hud);
        }

        auto text = KZHud::showText("Only words", window, -1);
        auto picture = composite();
        auto [lo, hi] = luminanceRange(picture, *text->textLabel());
        EXPECT_TRUE(c.darkPanel ? hi > 200 : lo < 60) << lo << "-" << hi;
        EXPECT_TRUE(panel(at(picture, *text->hudView(), {4, 4})));
        KZHud::hideHUD(text);

        // The spinner's spokes take the style's colour through the tint; the top one is the darkest.
        auto loading = KZHud::showLoading("Loading", window);
        auto spinner = std::dynamic_pointer_cast<NSProgressIndicator>(loading->customView());
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isAnimating());
        picture = composite();
        EXPECT_TRUE(ink(at(picture, *spinner, {20, 35})));
        EXPECT_TRUE(panel(at(picture, *spinner, {20, 20})));
        KZHud::hideHUD(loading);

        // Half way: the right half of the disc is filled, the left half shows the panel.
        auto progress = KZHud::showProgress(0.5f, std::nullopt, window);
        EXPECT_EQ(progress->textLabel()->stringValue(), "50%");
        picture = composite();
        auto& ring = *progress->customView();
        EXPECT_TRUE(ink(at(picture, ring, {28, 20})));
        EXPECT_TRUE(panel(at(picture, ring, {12, 20})));
        EXPECT_TRUE(ink(at(picture, ring, {2, 20})));  // the circle
        KZHud::hideHUD(progress);
    }
}

TEST_F(KZHudTest, ThePanelIsRoundedInEitherStyle) {
    for (KZHudStyle style : {KZHudStyle::dark, KZHudStyle::light}) {
        SCOPED_TRACE(style == KZHudStyle::dark ? "dark" : "light");
        KZHud::config().style = style;
        auto hud = KZHud::showText("Rounded corners", window, -1);
        // As the screen shows it, through a PNG file.
        std::string file = rootFolder() + "/hud.png";
        ASSERT_TRUE(composite()->writePNGFile(file, 0, 0, static_cast<int>(window->frame().size.width), static_cast<int>(window->frame().size.height)));
        auto image = sim::PNGImage::open(file);
        ASSERT_TRUE(image);
        auto picture = image->bitmap();
        ASSERT_TRUE(picture);
        auto& panel = *hud->hudView();
        int covered = Luminance(at(picture, *window->contentView(), {5, 5}));
        CGFloat w = panel.bounds().size.width, h = panel.bounds().size.height;
        EXPECT_GT(std::abs(Luminance(at(picture, panel, {w / 2, 4})) - covered), 20) << "the panel's colour";
        for (CGPoint corner : {CGPoint{1, 1}, CGPoint{w - 1, 1}, CGPoint{1, h - 1}, CGPoint{w - 1, h - 1}})
            EXPECT_LE(std::abs(Luminance(at(picture, panel, corner)) - covered), 2) << "the covered window shows at " << corner.x << "," << corner.y;
        KZHud::hideHUD(hud);
    }
}

TEST_F(KZHudTest, AutoContrastsWithTheApplicationAndAShownHudKeepsItsStyle) {
    for (bool darkApp : {false, true}) {
        SCOPED_TRACE(darkApp);
        NSApplication::shared()->setAppearance(NSAppearance::named(darkApp ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua));
        EXPECT_EQ(KZHud::resolvedStyle(KZHudStyle::auto_), darkApp ? KZHudStyle::light : KZHudStyle::dark);
        auto hud = KZHud::showText("Hi", window, -1);
        EXPECT_EQ(hud->style(), darkApp ? KZHudStyle::light : KZHudStyle::dark);
        EXPECT_EQ(hud->hudView()->style(), hud->style());
        KZHud::hideHUD(hud);
    }
    // The class operations pick the icon by the configuration, a shown HUD by its own style.
    shipKitResources();
    KZHud::config().style = KZHudStyle::light;
    auto hud = KZHud::showText("Hi", window, -1);
    KZHud::config().style = KZHudStyle::dark;
    hud->showSuccess("Done", -1);
    auto icon = std::dynamic_pointer_cast<NSImageView>(hud->customView());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->tag(), KZHud::kSuccessTag);
    auto picture = composite();
    EXPECT_LT(Luminance(at(picture, *icon, {37.5, 20})), 110);
}

TEST_F(KZHudTest, AutoHideWaitsOnlyForADelayThatIsNotNegative) {
    struct Case {
        std::optional<double> hideAfter;
        double run;
        bool hidden;
    };
    const std::vector<Case> cases{{0.0, 0, true}, {1.0, 0.9, false}, {1.0, 1.0, true}, {std::nullopt, 60, false}, {-1.0, 60, false}, {NAN, 60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hideAfter ? std::to_string(*c.hideAfter) : "none");
        int completions = 0;
        auto hud = KZHud::showText("Hi", window, c.hideAfter, [&] { ++completions; });
        ASSERT_TRUE(hud->isVisible());
        runFor(c.run);
        EXPECT_EQ(hud->isClosed(), c.hidden);
        EXPECT_EQ(completions, c.hidden ? 1 : 0);
        EXPECT_EQ(window->childWindows().empty(), c.hidden);
        KZHud::hideHUD(hud);
    }
}

TEST_F(KZHudTest, ACompletionRunsOnceHoweverManyDismissalsWereScheduled) {
    int first = 0, second = 0;
    auto hud = KZHud::showSuccess("Done", window, 0.5, [&] { ++first; });
    hud->showText("Still here", 1.0, [&] { ++second; });  // replaces the completion; both hides stay scheduled
    runFor(0.5);
    EXPECT_TRUE(hud->isClosed());
    hud->hide();
    runFor(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(KZHudTest, ACompletionHandedToADismissedHudRunsOnceAtThatHide) {
    int runs = 0;
    auto hud = KZHud::showText("Gone", window, 1.0);  // its auto-hide is still to come
    KZHud::hideHUD(hud);
    ASSERT_TRUE(hud->isClosed());
    hud->hide(std::nullopt, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    runFor(1);  // the pending auto-hide does not run it again
    EXPECT_EQ(runs, 1);
    hud->hide(0.5, [&] { runs += 10; });
    runFor(0.4);
    EXPECT_EQ(runs, 1);
    runFor(0.1);
    EXPECT_EQ(runs, 11);
}

TEST_F(KZHudTest, HidingForAWindowDismissesEveryHudOverIt) {
    int completions = 0;
    auto a = KZHud::showText("One", window, -1, [&] { ++completions; });
    auto b = KZHud::showLoading("Two", window);
    auto c = KZHud::showText("Three", window, -1, [&] { ++completions; });
    ASSERT_EQ(window->childWindows().size(), 3u);
    KZHud::hideHUDForWindow();  // the key window
    EXPECT_TRUE(a->isClosed() && b->isClosed() && c->isClosed());
    EXPECT_TRUE(window->childWindows().empty());
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(window->isClosed());
}

TEST_F(KZHudTest, WithoutATargetWindowNothingShowsAndNothingRuns) {
    window->orderOut();
    ASSERT_FALSE(NSWindow::keyWindow());
    int completions = 0;
    auto hud = KZHud::showSuccess("Done", nullptr, 0, [&] { ++completions; });
    ASSERT_TRUE(hud);
    runFor(1);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_FALSE(hud->parentWindow());
    EXPECT_EQ(completions, 0);
    KZHud::hideHUDForWindow();  // no key window: nothing to do
}

TEST_F(KZHudTest, ProgressIsClampedAndUpdatedInPlaceOrReplacesTheView) {
    struct Case {
        float progress;
        const char* text;
    };
    for (Case c : {Case{1.7f, "100%"}, Case{-0.2f, "0%"}, Case{0.999f, "99%"}, Case{NAN, "0%"}, Case{0.29f, "29%"}}) {
        SCOPED_TRACE(c.text);
        auto hud = KZHud::showProgress(c.progress, std::nullopt, window);
        EXPECT_EQ(hud->textLabel()->stringValue(), c.text);
        KZHud::hideHUD(hud);
    }
    auto hud = KZHud::showProgress(0.1f, "Copying", window);
    EXPECT_EQ(hud->textLabel()->stringValue(), "Copying");
    auto ring = hud->customView();
    hud->showProgress(0.6f);
    EXPECT_EQ(hud->customView(), ring);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<KZHudProgressView>(ring)->progress(), 0.6f);
    EXPECT_EQ(hud->textLabel()->stringValue(), "60%");

    auto text = KZHud::showSuccess("Done", window, -1);
    auto icon = text->customView();
    text->showProgress(1.0f, "Finished");
    EXPECT_TRUE(std::dynamic_pointer_cast<KZHudProgressView>(text->customView()));
    EXPECT_FALSE(icon->superview());
    EXPECT_EQ(text->textLabel()->stringValue(), "Finished");
}

TEST_F(KZHudTest, ADragOnTheHudMovesAMovableCoveredWindow) {
    struct Case {
        bool movableHud, movableWindow;
        CGPoint moved;
    };
    for (Case c : {Case{true, true, {30, -20}}, Case{false, true, {0, 0}}, Case{true, false, {0, 0}}}) {
        SCOPED_TRACE(std::to_string(c.movableHud) + std::to_string(c.movableWindow));
        KZHud::config().movable = c.movableHud;
        auto hud = KZHud::showText("Drag me", window, -1);
        KZHud::config().movable = true;  // later changes do not reach a made HUD
        window->setMovable(c.movableWindow);
        CGPoint before = window->frame().origin;
        CGPoint start = serverPoint(*hud->hudView(), {10, 10});
        machine().mouseDown(start);
        machine().mouseDragged({start.x + 30, start.y + 20});
        machine().mouseUp({start.x + 30, start.y + 20});
        commit();
        EXPECT_EQ(window->frame().origin, (CGPoint{before.x + c.moved.x, before.y + c.moved.y}));
        // The overlay and the HUD went along with the window.
        EXPECT_EQ(hud->parentWindow()->frame(), window->frame());
        KZHud::hideHUD(hud);
        window->setFrameOrigin(before);
    }
}

}  // namespace
