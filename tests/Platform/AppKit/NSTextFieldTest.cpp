/*
 * Tests NSTextField editing and labels, plus NSImageView image placement. A click on an editable
 * field hands first responder to its field editor, whose keystrokes build the string. Return
 * commits the string and gives the responder role back to the window. Labels are not editable and
 * size to their text, and the image view's imageRect follows its scaling and alignment.
 */
#include "AppKit/NSTextField.h"

#include <gtest/gtest.h>

#include "AppKit/NSImageView.h"
#include "Testing/AppKitTest.h"

using namespace mac;

class NSTextFieldTest : public test::AppKitTest {};

TEST_F(NSTextFieldTest, AClickEditsThroughTheFieldEditorAndReturnEnds) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 60), NSWindowStyleMaskTitled);
    window->makeKeyAndOrderFront();
    auto field = NSTextField::textFieldWithString("x");
    field->setFrame(CGRect::make(10, 10, 150, 24));
    window->contentView()->addSubview(field);
    commit();
    click(*field, {20, 12});
    auto editor = field->currentEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(window->firstResponder(), editor);
    machine().keyDown(0, 0);                         // a
    machine().keyDown(11, NSEventModifierFlagShift);  // B
    machine().keyDown(51, 0);                        // delete
    machine().keyDown(11, 0);                        // b
    machine().keyDown(36, 0);                        // return
    commit();
    // Starting from x, the keys type a and B, delete removes the B, and b follows, giving xab.
    EXPECT_EQ(field->stringValue(), "xab");
    EXPECT_FALSE(field->currentEditor());
    EXPECT_EQ(window->firstResponder(), window);
}

TEST_F(NSTextFieldTest, LabelsTakeNoEditingAndSizeToTheirText) {
    auto label = NSTextField::labelWithString("Title");
    EXPECT_FALSE(label->isEditable());
    EXPECT_FALSE(label->acceptsFirstResponder());
    CGSize text = sizeWithAttributes("Title", label->cell()->textAttributes());
    // A label's width is its text width plus 4 points, while its height matches the text exactly.
    EXPECT_NEAR(label->frame().size.width, text.width + 4, 0.01);
    EXPECT_NEAR(label->frame().size.height, text.height, 0.01);
}

TEST_F(NSTextFieldTest, ImagesAreScaledAndAlignedInTheirView) {
    auto image = NSImage::makeWithCGImage(CGImage::make(sim::Bitmap::make(100, 50)), {});
    struct Case {
        NSImageScaling scaling;
        NSImageAlignment alignment;
        CGRect expected;
    };
    // Expected rects are in the 200x200 view's unflipped space. A 100x50 image scaled to 200 wide
    // becomes 100 tall, so top left sits at y 100 and centre at y 50. proportionallyDown leaves it
    // at 100x50 in the bottom-right corner.
    const std::vector<Case> cases = {
        {NSImageScaling::proportionallyUpOrDown, NSImageAlignment::topLeft, CGRect::make(0, 100, 200, 100)},
        {NSImageScaling::proportionallyUpOrDown, NSImageAlignment::center, CGRect::make(0, 50, 200, 100)},
        {NSImageScaling::proportionallyDown, NSImageAlignment::bottomRight, CGRect::make(100, 0, 100, 50)},
        {NSImageScaling::axesIndependently, NSImageAlignment::center, CGRect::make(0, 0, 200, 200)},
    };
    auto view = NSImageView::make(CGRect::make(0, 0, 200, 200));
    view->setImage(image);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        view->setImageScaling(c.scaling);
        view->setImageAlignment(c.alignment);
        EXPECT_EQ(view->imageRect(), c.expected);
    }
}
