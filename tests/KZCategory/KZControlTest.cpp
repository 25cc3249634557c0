#include "KZControl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "AppKit/NSButton.h"
#include "KZFlipView.h"
#include "KZKit/NSControl+KZ.h"
#include "KZTextField.h"
#include "Testing/AppKitTest.h"

namespace kz {
using mac::CGRect;

namespace {
class Behind : public mac::NSView {
    MAC_OBJECT(Behind)
public:
    static std::shared_ptr<Behind> make(const CGRect& frame) { return makeView<Behind>(frame); }
    void mouseDown(const mac::NSEventRef&) override { ++downs; }
    int downs = 0;

protected:
    Behind() = default;
};
MAC_OBJECT_IMPL(Behind, mac::NSView)

class KZControlTest : public mac::test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(0, 0, 200, 100), mac::NSWindowStyleMaskTitled);
        window->makeKeyAndOrderFront();
    }
    std::shared_ptr<mac::NSWindow> window;
};
}  // namespace

TEST_F(KZControlTest, AControlThatIgnoresTheMouseLetsTheViewBehindTakeTheClick) {
    auto behind = Behind::make(CGRect::make(0, 0, 100, 100));
    auto button = mac::NSButton::buttonWithTitle("Quit", nullptr, "");
    button->setFrame(CGRect::make(10, 10, 60, 30));
    auto inside = Behind::make(CGRect::make(0, 0, 60, 30));
    button->addSubview(inside);
    window->contentView()->addSubview(behind);
    window->contentView()->addSubview(button);
    int clicks = 0;
    setClickedHandler(button, [&](const auto&) { ++clicks; });
    commit();
    setIgnoresMouseEvents(button, true);
    EXPECT_TRUE(button->performSelector("ignoresMouseEvents").boolValue());
    click(*button, {20, 10});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(inside->downs, 0) << "its subviews are skipped too";
    EXPECT_EQ(behind->downs, 1);
    button->performSelector("setIgnoresMouseEvents:", mac::Value(false));
    click(*button, {20, 10});
    EXPECT_EQ(inside->downs, 1);
    EXPECT_EQ(behind->downs, 1);
}

// In a process of its own, where no control has yet been given a closure or the switch: every
// control answers the category's names, and a runtime "set" is kept.
TEST(KZControlCategoryTest, EveryControlAnswersTheCategorysNamesFromTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the statement runs in a freshly started process
    EXPECT_EXIT(
        {
            auto button = mac::NSButton::make(CGRect::make(0, 0, 60, 30));
            bool answers = button->respondsToSelector("controlClicked") && button->respondsToSelector("ignoresMouseEvents") &&
                           button->respondsToSelector("setIgnoresMouseEvents:");
            button->performSelector("setIgnoresMouseEvents:", mac::Value(true));
            bool kept = ignoresMouseEvents(*button) && button->performSelector("ignoresMouseEvents").boolValue();
            std::exit(answers && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(KZControlTest, ClearingTheClickClosureKeepsTheControlAsItsOwnTarget) {
    auto button = mac::NSButton::buttonWithTitle("OK", nullptr, "");
    setClickedHandler(button, nullptr);
    EXPECT_EQ(button->target(), button);
    EXPECT_EQ(button->action(), "controlClicked");
    EXPECT_TRUE(button->sendAction(button->action(), button->target()));  // does nothing, fails nothing
    EXPECT_FALSE(clickedHandler(button));
}

TEST_F(KZControlTest, KZControlTakesFocusOnDownAndActsOnUpOnlyWhenEnabled) {
    auto control = KZControl::make(CGRect::make(0, 0, 40, 40));
    window->contentView()->addSubview(control);
    int clicks = 0;
    setClickedHandler(control, [&](const auto&) { ++clicks; });
    commit();
    click(*control, {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window->firstResponder(), control);
    window->makeFirstResponder(nullptr);
    control->setEnabled(false);
    click(*control, {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window->firstResponder(), window);
    control->setEnabled(true);
    control->setAction("");
    click(*control, {5, 5});
    EXPECT_EQ(clicks, 1) << "no action, nothing sent";
    EXPECT_TRUE(control->isFlipped());
}

TEST_F(KZControlTest, FlipViewsKeepAnyTag) {
    auto view = KZFlipView::make();
    EXPECT_EQ(view->tag(), 0);
    view->setTag(-7);
    EXPECT_EQ(view->tag(), -7);
    view->performSelector("setTag:", mac::Value(12));
    EXPECT_EQ(view->performSelector("tag").integerValue(), 12);
    EXPECT_TRUE(view->isFlipped());
}

TEST_F(KZControlTest, TheTextFieldCentresItsTextVertically) {
    auto field = KZTextField::make(CGRect::make(0, 0, 150, 60));
    field->setStringValue("Window title");
    EXPECT_TRUE(field->isEditable());
    EXPECT_TRUE(field->cell()->isScrollable());
    CGRect b = field->bounds();
    mac::CGFloat h = field->cell()->cellSizeForBounds(b).height;
    CGRect r = field->cell()->drawingRectForBounds(b);
    mac::NSTextFieldCell& base = *field->textFieldCell();
    CGRect plain = base.NSTextFieldCell::drawingRectForBounds(b);
    EXPECT_EQ(r, CGRect::make(plain.origin.x, plain.origin.y + (60 - h) * 0.5, plain.size.width, h));
    EXPECT_LT(h, 60);

    // Wrapped lines are centred too; a text as high as the bounds keeps the base rectangle.
    field->setLineFeed(true);
    EXPECT_FALSE(field->cell()->isScrollable());
    EXPECT_TRUE(field->cell()->wraps());
    auto tall = KZTextField::make(CGRect::make(0, 0, 150, 10));
    tall->setStringValue("Window title");
    EXPECT_EQ(tall->cell()->drawingRectForBounds(tall->bounds()), tall->textFieldCell()->NSTextFieldCell::drawingRectForBounds(tall->bounds()));
}

TEST_F(KZControlTest, ClicksAnywhereInTheFieldHitTheEditableText) {
    auto field = KZTextField::make(CGRect::make(0, 0, 150, 60));
    window->contentView()->addSubview(field);
    commit();
    auto event = mac::NSEvent::mouseEvent(mac::NSEventTypeLeftMouseDown, {140, 58}, 0, window->windowNumber());
    EXPECT_EQ(field->cell()->hitTestForEvent(event, field->bounds(), *field), 2u);
    click(*field, {140, 58});  // above the centred line
    EXPECT_TRUE(field->currentEditor());
    // While single-line, the editor lies over the centred line; while the text wraps, over the
    // whole frame.
    EXPECT_EQ(field->currentEditor()->frame(), field->cell()->drawingRectForBounds(field->bounds()));
    window->makeFirstResponder(nullptr);
    ASSERT_FALSE(field->currentEditor());
    field->setLineFeed(true);
    click(*field, {140, 58});
    ASSERT_TRUE(field->currentEditor());
    EXPECT_EQ(field->currentEditor()->frame(), field->bounds());
    EXPECT_NE(field->cell()->drawingRectForBounds(field->bounds()), field->bounds()) << "the text is still drawn centred";
}

}  // namespace kz
