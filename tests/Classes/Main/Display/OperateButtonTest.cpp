#include "Main/Display/OperateButton.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "AppKit/NSApplication.h"
#include "KZKit/NSControl+KZ.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using zorvo::OperateButton;
using zorvo::OperateButtonType;

namespace {
class OperateButtonTest : public test::AppKitTest {
protected:
    // A 60-point button on a window of one colour.
    std::shared_ptr<OperateButton> show(OperateButtonType type) {
        window_ = makeWindow(CGRect::make(100, 100, 80, 80));
        window_->setBackgroundColor(NSColor::colorWithRed(1, 1, 1, 1));
        button_ = OperateButton::make(type);
        button_->setFrame(CGRect::make(10, 10, 60, 60));
        window_->contentView()->addSubview(button_);
        commit();
        return button_;
    }
    // A point of the button's own (flipped) space, as the window's picture shows it.
    RGBA8 at(CGPoint point) { return pixel(*window_, button_->convertPointToView(point, nullptr)); }
    static bool near(RGBA8 a, RGBA8 b, int tolerance = 8) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance && a.a == b.a;
    }
    std::shared_ptr<NSWindow> window_;
    std::shared_ptr<OperateButton> button_;
};
}  // namespace

TEST_F(OperateButtonTest, EachKindFillsItsCircleWithItsColours) {
    struct Case {
        OperateButtonType type;
        RGBA8 fill;  // the gradient between its two colours, near the rim
    };
    const std::vector<Case> cases = {
        {OperateButtonType::quit, {194, 87, 255, 255}},
        {OperateButtonType::close, {255, 98, 90, 255}},
        {OperateButtonType::mini, {255, 195, 47, 255}},
        {OperateButtonType::fullscreen, {39, 206, 65, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        show(c.type);
        // Below the glyph, inside the circle.
        EXPECT_TRUE(near(at({30, 53}), c.fill));
        // The corner outside the circle shows the window.
        EXPECT_EQ(at({2, 2}), (RGBA8{255, 255, 255, 255}));
    }
}

TEST_F(OperateButtonTest, GlyphsDrawInTheirColour) {
    show(OperateButtonType::fullscreen);
    // Inside the lower left triangle and the upper right one.
    EXPECT_TRUE(near(at({20, 40}), {1, 100, 0, 255}, 2));
    EXPECT_TRUE(near(at({40, 20}), {1, 100, 0, 255}, 2));
    show(OperateButtonType::mini);
    // The bar is two pixel rows high, drawn without anti-aliasing: solid.
    EXPECT_EQ(at({30, 29.5}), (RGBA8{153, 88, 1, 255}));
    EXPECT_EQ(at({30, 30.5}), (RGBA8{153, 88, 1, 255}));
}

TEST_F(OperateButtonTest, AnActivateButtonDrawsNoCircle) {
    show(OperateButtonType::activate);
    EXPECT_EQ(at({30, 53}), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(at({30, 30}), (RGBA8{255, 255, 255, 255}));
}

TEST_F(OperateButtonTest, PointerAndHighlightDarkenTheCircle) {
    auto button = show(OperateButtonType::close);
    moveMouse(*button, {30, 53});
    EXPECT_TRUE(button->isMouseEnter());
    EXPECT_TRUE(near(at({30, 53}), {191, 74, 68, 255}));  // a quarter black over the fill
    moveMouse(*window_->contentView(), {75, 75});
    EXPECT_FALSE(button->isMouseEnter());
    EXPECT_TRUE(near(at({30, 53}), {255, 98, 90, 255}));
    button->setHighlighted(true);
    commit();
    EXPECT_TRUE(near(at({30, 53}), {128, 49, 45, 255}));  // half black
}

TEST_F(OperateButtonTest, MouseUpSendsTheActionWhereverThePointerIs) {
    auto button = show(OperateButtonType::quit);
    int clicks = 0;
    kz::setClickedHandler(button, [&](const std::shared_ptr<NSControl>&) { ++clicks; });
    machine().mouseDown(serverPoint(*button, {30, 30}));
    commit();
    EXPECT_EQ(window_->firstResponder(), button);
    EXPECT_EQ(clicks, 0);
    machine().mouseUp(serverPoint(*window_->contentView(), {78, 78}));
    commit();
    EXPECT_EQ(clicks, 1);
}
