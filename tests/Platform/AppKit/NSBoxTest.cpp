#include "AppKit/NSBox.h"

#include <gtest/gtest.h>

#include "AppKit/NSButton.h"
#include "AppKit/NSImage.h"
#include "CoreGraphics/CGImage.h"
#include "Testing/AppKitTest.h"

using namespace mac;

class NSBoxTest : public test::AppKitTest {};

TEST_F(NSBoxTest, ACustomBoxDrawsItsFillAndBorderAndPlacesItsContentInsideTheMargins) {
    auto window = makeWindow(CGRect::make(0, 0, 120, 120));
    window->setBackgroundColor(NSColor::whiteColor());
    auto box = NSBox::make(CGRect::make(10, 10, 100, 100));
    box->setBoxType(NSBoxType::custom);
    box->setFillColor(NSColor::colorWithRed(0, 0, 1, 1));
    box->setBorderColor(NSColor::colorWithRed(1, 0, 0, 1));
    box->setBorderWidth(4);
    box->setCornerRadius(20);
    box->setContentViewMargins({7, 9});
    window->contentView()->addSubview(box);
    commit();
    EXPECT_EQ(box->contentView()->frame(), CGRect::make(7, 9, 86, 82));
    EXPECT_EQ(pixel(*window, {60, 60}), (RGBA8{0, 0, 255, 255}));    // the middle: fill
    EXPECT_EQ(pixel(*window, {60, 11}), (RGBA8{255, 0, 0, 255}));    // the bottom edge: border
    EXPECT_EQ(pixel(*window, {11, 11}), (RGBA8{255, 255, 255, 255}));  // the rounded corner: nothing
    box->setBorderWidth(0);
    commit();
    EXPECT_EQ(pixel(*window, {60, 11}), (RGBA8{0, 0, 255, 255}));
}

TEST_F(NSBoxTest, AColouredBezelFillsAPushButtonAndATemplateImageTakesTheTextColour) {
    auto window = makeWindow(CGRect::make(0, 0, 200, 100));
    window->setBackgroundColor(NSColor::whiteColor());
    auto button = NSButton::buttonWithTitle("Go", nullptr, "");
    button->setFrame(CGRect::make(10, 10, 80, 30));
    button->setBezelColor(NSColor::colorWithRed(0, 0.5, 0, 1));
    auto red = sim::Bitmap::make(10, 10);
    for (int y = 0; y < 10; ++y) std::fill_n(red->row(y), 10, sim::OpaquePixel(255, 0, 0));
    auto shape = NSImage::makeWithCGImage(CGImage::make(red), {10, 10});  // a red square
    shape->setTemplate(true);
    auto imageButton = NSButton::buttonWithImage(shape, nullptr, "");
    imageButton->setBordered(false);
    imageButton->setFrame(CGRect::make(120, 10, 20, 20));
    window->contentView()->addSubview(button);
    window->contentView()->addSubview(imageButton);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        machine().setDarkMode(dark);
        commit();
        EXPECT_EQ(pixel(*window, {14, 14}), (RGBA8{0, 128, 0, 255}));
        RGBA8 mark = pixel(*window, {130, 20});
        EXPECT_EQ(mark.r, mark.g);  // drawn in the label colour, not red
        EXPECT_EQ(mark.r < 128, !dark);
    }
}
