#include "KZWindowButton.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "KZWindowOperateView.h"
#include "ObjC/SharedInstance.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using kz::KZWindowButton;
using kz::KZWindowButtonType;
using kz::KZWindowOperateView;

namespace {

struct Color {
    int r, g, b;
};

class KZWindowButtonTest : public mac::test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(200, 200, 200, 120), NSWindowStyleMaskTitled | NSWindowStyleMaskMiniaturizable);
        window->makeKeyAndOrderFront();
    }
    // A pixel of a view at a point of its own space (y up), from the window's picture.
    RGBA8 at(const NSView& view, CGPoint point) {
        CGPoint p = view.convertPointToView(point, nullptr);
        return pixel(*window, p);
    }
    static void expectNear(RGBA8 p, Color c, const std::string& where) {
        EXPECT_TRUE(std::abs(p.r - c.r) <= 12 && std::abs(p.g - c.g) <= 12 && std::abs(p.b - c.b) <= 12)
            << where << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b) << " wanted " << c.r << "," << c.g << "," << c.b;
    }
    std::shared_ptr<KZWindowButton> standAlone(KZWindowButtonType type) {
        auto button = KZWindowButton::make(type);
        button->setFrame(CGRect::make(20, 20, 40, 40));
        window->contentView()->addSubview(button);
        commit();
        return button;
    }
    std::shared_ptr<NSWindow> window;
};

TEST_F(KZWindowButtonTest, ARowLaysItsButtonsOutByTheSystemRelease) {
    struct Case {
        int major;
        std::vector<KZWindowButtonType> types;
        CGFloat width, side, y;
        std::vector<CGFloat> xs;
    };
    using T = KZWindowButtonType;
    const std::vector<Case> cases{
        {15, {T::close, T::minimize, T::fullScreen}, 54, 13, 1, {0, 20.5, 41}},
        {26, {T::close, T::minimize, T::fullScreen}, 61.5, 14.5, 0.25, {0, 23.5, 47}},
        {15, {T::close, T::exitFullScreen, T::fullScreen}, 54, 13, 1, {0, 20.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major);
        machine().setOSVersion({c.major, 0, 0});
        SharedInstances::clear();  // the release is read once per launch
        window = makeWindow(CGRect::make(200, 200, 200, 120), NSWindowStyleMaskTitled);
        auto row = KZWindowOperateView::make(c.types);
        window->contentView()->addSubview(row);
        commit();
        EXPECT_EQ(row->frame().size, (CGSize{c.width, 15}));
        ASSERT_EQ(row->subviews().size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(row->subviews()[i]->frame(), CGRect::make(c.xs[i], c.y, c.side, c.side)) << i;
            EXPECT_TRUE(std::static_pointer_cast<KZWindowButton>(row->subviews()[i])->isActive());
        }
        row->removeFromSuperview();
    }
}

TEST_F(KZWindowButtonTest, TheButtonsDrawTheirColoursAndGlyphsByState) {
    struct Case {
        KZWindowButtonType type;
        bool active, hover, fullScreen;
        Color body;                   // off the glyph
        std::optional<Color> glyph;   // on the glyph's spot, when one shows
        CGPoint glyphPoint;
    };
    using T = KZWindowButtonType;
    const Color grey{77, 81, 77}, closeBody{255, 97, 88}, closeGlyph{118, 52, 51};
    const std::vector<Case> cases{
        {T::close, true, false, false, closeBody, std::nullopt, {20, 20}},
        {T::close, false, false, false, grey, std::nullopt, {20, 20}},
        {T::close, false, true, false, closeBody, closeGlyph, {20, 20}},
        {T::minimize, true, true, false, {255, 193, 46}, Color{153, 88, 1}, {20, 20}},
        {T::minimize, true, true, true, {92, 96, 92}, std::nullopt, {20, 20}},
        {T::fullScreen, true, true, false, {39, 204, 64}, Color{1, 100, 0}, {12, 26}},
        {T::exitFullScreen, true, true, false, {39, 204, 64}, Color{1, 100, 0}, {16, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 100 + c.active * 10 + c.hover);
        auto button = standAlone(c.type);
        button->setIsActive(c.active);
        button->setIsHover(c.hover);
        button->setIsWindowFullScreen(c.fullScreen);
        button->setNeedsDisplay(true);
        commit();
        expectNear(at(*button, {8, 12}), c.body, "body");
        if (c.glyph)
            expectNear(at(*button, c.glyphPoint), *c.glyph, "glyph");
        else
            expectNear(at(*button, c.glyphPoint), c.body, "no glyph");
        button->removeFromSuperview();
    }
}

TEST_F(KZWindowButtonTest, HoveringARowShowsEveryGlyphAndAStandAloneButtonOnlyItsOwn) {
    auto row = KZWindowOperateView::make(std::vector{KZWindowButtonType::close, KZWindowButtonType::minimize});
    row->setFrameOrigin({100, 20});
    window->contentView()->addSubview(row);
    auto single = standAlone(KZWindowButtonType::close);
    auto ignoring = KZWindowButton::make(KZWindowButtonType::close);
    ignoring->setIgnoreMouseHover(true);
    ignoring->setFrame(CGRect::make(20, 70, 20, 20));
    window->contentView()->addSubview(ignoring);
    commit();
    auto buttons = row->subviews();
    moveMouse(*buttons[0], {6, 6});
    for (const auto& b : buttons) EXPECT_TRUE(std::static_pointer_cast<KZWindowButton>(b)->isHover());
    EXPECT_FALSE(single->isHover());
    moveMouse(*single, {20, 20});
    EXPECT_TRUE(single->isHover());
    for (const auto& b : buttons) EXPECT_FALSE(std::static_pointer_cast<KZWindowButton>(b)->isHover());
    moveMouse(*ignoring, {10, 10});
    EXPECT_FALSE(ignoring->isHover());
    EXPECT_FALSE(single->isHover());
}

TEST_F(KZWindowButtonTest, ButtonsFollowTheirWindowsKeyAndFullScreenState) {
    auto row = KZWindowOperateView::make(std::vector{KZWindowButtonType::minimize, KZWindowButtonType::fullScreen});
    window->contentView()->addSubview(row);
    commit();
    auto minimize = row->button(KZWindowButtonType::minimize);
    auto other = makeWindow(CGRect::make(500, 200, 100, 100), NSWindowStyleMaskTitled);
    other->makeKeyAndOrderFront();
    EXPECT_FALSE(minimize->isActive());
    window->makeKeyAndOrderFront();
    EXPECT_TRUE(minimize->isActive());
    std::vector<KZWindowButtonType> reported;
    row->setOperateHandler([&](KZWindowButtonType t) { reported.push_back(t); });
    auto full = row->button(KZWindowButtonType::fullScreen);
    click(*full, {6, 6});
    EXPECT_TRUE(window->styleMask() & NSWindowStyleMaskFullScreen);
    EXPECT_EQ(reported, std::vector{KZWindowButtonType::fullScreen});
    EXPECT_TRUE(minimize->isWindowFullScreen());
    EXPECT_FALSE(minimize->isEnabled());
    EXPECT_EQ(full->buttonType(), KZWindowButtonType::fullScreen);
    runFor(0.2);
    EXPECT_EQ(full->buttonType(), KZWindowButtonType::exitFullScreen);
    click(*full, {6, 6});
    EXPECT_FALSE(window->styleMask() & NSWindowStyleMaskFullScreen);
    EXPECT_TRUE(minimize->isEnabled());
    runFor(0.2);
    EXPECT_EQ(full->buttonType(), KZWindowButtonType::fullScreen);
    click(*minimize, {6, 6});
    EXPECT_TRUE(window->isMiniaturized());
    EXPECT_EQ(reported.back(), KZWindowButtonType::minimize);
}

TEST_F(KZWindowButtonTest, TheRowsCloseButtonClosesTheWindow) {
    auto row = KZWindowOperateView::make(std::vector{KZWindowButtonType::close, KZWindowButtonType::minimize});
    window->contentView()->addSubview(row);
    commit();
    std::vector<KZWindowButtonType> reported;
    row->setOperateHandler([&](KZWindowButtonType t) { reported.push_back(t); });
    click(*row->button(KZWindowButtonType::close), {6, 6});
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isMiniaturized());
    EXPECT_EQ(reported, std::vector{KZWindowButtonType::close});
}

// Not through the button: as the menu, the keyboard or the window's own button would do it.
TEST_F(KZWindowButtonTest, TheFullScreenGlyphFollowsTheWindowHoweverItChanges) {
    auto button = standAlone(KZWindowButtonType::fullScreen);
    button->setIsActive(true);
    const CGPoint outwardOnly{12, 18}, inwardOnly{32, 17.2};  // inked by one of the two glyphs only
    const Color body{39, 204, 64}, glyph{1, 100, 0};
    for (bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering" : "leaving");
        window->toggleFullScreen();
        runFor(0.1);
        EXPECT_EQ(button->buttonType(), entering ? KZWindowButtonType::fullScreen : KZWindowButtonType::exitFullScreen);
        runFor(0.1);
        EXPECT_EQ(button->buttonType(), entering ? KZWindowButtonType::exitFullScreen : KZWindowButtonType::fullScreen);
        button->setIsHover(true);
        commit();
        expectNear(at(*button, entering ? inwardOnly : outwardOnly), glyph, "the glyph of the state the window is in");
        expectNear(at(*button, entering ? outwardOnly : inwardOnly), body, "not the other one");
    }
}

TEST_F(KZWindowButtonTest, ARowInAFullScreenWindowTurnsItsFullScreenButtonHalfASecondLater) {
    window->toggleFullScreen();
    auto row = KZWindowOperateView::make(std::vector{KZWindowButtonType::close, KZWindowButtonType::fullScreen});
    window->contentView()->addSubview(row);
    runFor(0.4);
    EXPECT_EQ(row->subviews()[1].get(), row->button(KZWindowButtonType::fullScreen).get());
    runFor(0.1);
    EXPECT_TRUE(row->button(KZWindowButtonType::exitFullScreen));
    EXPECT_FALSE(row->button(KZWindowButtonType::fullScreen));
}

}  // namespace
