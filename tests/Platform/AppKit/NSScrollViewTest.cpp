#include "AppKit/NSScrollView.h"

#include <gtest/gtest.h>

#include "AppKit/NSClipView.h"
#include "Testing/AppKitTest.h"

using namespace mac;

namespace {
class NSScrollViewTest : public test::AppKitTest {};

// A document taller and wider than its scroll view shows only inside the scroll view, wherever it
// is scrolled: what lies beyond the clip view's bounds is not drawn over its neighbours.
TEST_F(NSScrollViewTest, TheClipViewClipsItsDocumentToItsBounds) {
    auto window = makeWindow(CGRect::make(100, 100, 300, 200));
    window->setBackgroundColor(NSColor::whiteColor());
    auto scroll = NSScrollView::make(CGRect::make(50, 50, 100, 80));
    auto document = NSView::make(CGRect::make(0, 0, 400, 400));
    document->setWantsLayer(true);
    document->layer()->setBackgroundColor(CGColor::sRGB(1, 0, 0));
    scroll->setDocumentView(document);
    window->contentView()->addSubview(scroll);
    const RGBA8 red{255, 0, 0, 255}, white{255, 255, 255, 255};
    for (CGPoint scrolled : {CGPoint{0, 0}, CGPoint{150, 200}}) {
        SCOPED_TRACE(scrolled.x);
        scroll->contentView()->scrollToPoint(scrolled);
        commit();
        EXPECT_EQ(pixel(*window, {100, 90}), red) << "inside the scroll view";
        for (CGPoint outside : {CGPoint{155, 90}, CGPoint{100, 135}, CGPoint{45, 90}, CGPoint{100, 45}, CGPoint{250, 180}})
            EXPECT_EQ(pixel(*window, outside), white) << outside.x << "," << outside.y;
    }
}
}  // namespace
