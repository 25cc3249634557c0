/*
 * Tests KZScrollLabel in a white test window by moving the simulated pointer and advancing time.
 * Hovering a label whose text is wider than it slides the text left at the label's speed, pauses,
 * slides back and repeats, and leaving puts everything back at once. The fixture reads the slide
 * from the text layer's presented x translation and compares rendered pictures column by column
 * through inkedColumns. Other tests cover leaving during a pause, releasing a label mid-slide,
 * short or disabled texts with clicks, and the setters' defaults and mappings. Each change is
 * followed by commit() before layout, tracking areas or pixels are read.
 */
#include "KZScrollLabel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AppKit/NSTrackingArea.h"
#include "Testing/AppKitTest.h"

using namespace mac;
using kz::KZScrollLabel;

namespace {

// Wider than the 150-point label in the test font; the first test asserts this width instead of
// assuming it.
const std::string kLong = "A rather long title that cannot fit in the label";

class KZScrollLabelTest : public mac::test::AppKitTest {
protected:
    void SetUp() override {
        AppKitTest::SetUp();
        window = makeWindow(CGRect::make(100, 100, 400, 100));
        // White background and black text let inkedColumns tell ink from background with one
        // threshold.
        window->setBackgroundColor(NSColor::whiteColor());
        label = KZScrollLabel::make(CGRect::make(20, 30, 150, 40));
        label->setTextColor(NSColor::blackColor());
        window->contentView()->addSubview(label);
        commit();
    }
    // The label is 150 by 40, so (75, 20) is inside it and (75, 80) lies below it, outside.
    void hover() { moveMouse(*label, {75, 20}); }
    void leave() { moveMouse(*label, {75, 80}); }
    // Reads the presentation value, so it follows the animation in flight: 0 at rest, negative
    // while the text slides left.
    double shift() const { return label->textLayer()->presentationValueForKeyPath("transform.translation.x"); }
    // Which columns of a label's picture hold ink, in the label's space.
    std::vector<bool> inkedColumns(const KZScrollLabel& view) {
        std::vector<bool> columns;
        for (int x = 0; x < static_cast<int>(view.bounds().size.width); ++x) {
            bool inked = false;
            for (int y = 0; y < static_cast<int>(view.bounds().size.height) && !inked; ++y) {
                // Samples each point at its centre, converted to window coordinates, because
                // pixel() reads the window's picture.
                RGBA8 p = pixel(*window, view.convertPointToView({x + 0.5, y + 0.5}, nullptr));
                // A column is inked when any pixel's darkest channel is below 160; the inner loop
                // stops at the first such pixel.
                inked = std::min({p.r, p.g, p.b}) < 160;
            }
            columns.push_back(inked);
        }
        return columns;
    }
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<KZScrollLabel> label;
};

TEST_F(KZScrollLabelTest, HoveringSlidesTheWholeTextThereAndBackAtItsSpeed) {
    label->setStringValue(kLong);
    commit();
    CGFloat tw = label->textSize().width;
    ASSERT_GT(tw, 150);
    EXPECT_TRUE(label->canScroll());
    // The duration is the overflow divided by the default speed of 40 points a second: a 310-point
    // text in this 150-point label would take (310 − 150) / 40 = 4 seconds.
    EXPECT_DOUBLE_EQ(label->animationDuration(), (tw - 150) / 40);
    double d = label->animationDuration();

    // The whole text, unscrolled, in a label wide enough for it: what the slide should show.
    auto whole = KZScrollLabel::make(CGRect::make(20, 0, tw, 28));
    whole->setTextColor(NSColor::blackColor());
    whole->setStringValue(kLong);
    window->contentView()->addSubview(whole);
    commit();
    // Both labels start at x = 20, so column x of one lines up with column x of the other.
    auto full = inkedColumns(*whole);
    auto rest = inkedColumns(*label);
    EXPECT_NE(rest, std::vector<bool>(full.begin(), full.begin() + 150));  // cut in the middle at rest

    hover();
    // While hovered, the text layer is as wide as the whole text, so the slide shows the text that
    // was cut off at rest.
    EXPECT_EQ(label->textLayer()->frame().size.width, tw);
    // Half a second at 40 points a second: the picture shows the whole text 20 points to the left.
    runFor(0.5);
    ASSERT_NEAR(shift(), -20, 1e-6);
    auto mid = inkedColumns(*label);
    int mismatches = 0;
    // Column x of the slid label should equal column x + 20 of the whole text; up to two columns
    // may differ.
    for (int x = 0; x < 150; ++x) mismatches += mid[x] != full[x + 20];
    EXPECT_LE(mismatches, 2);

    // After d seconds in total, the shift is the full overflow, with the text's end at the label's
    // right edge.
    runFor(d - 0.5);
    EXPECT_NEAR(shift(), -(tw - 150), 0.5);
    runFor(0.5);  // the pause at the end
    EXPECT_NEAR(shift(), -(tw - 150), 0.5);
    // The way back takes as long as the way out, so half of d brings the text halfway.
    runFor(d / 2);
    EXPECT_NEAR(shift(), -(tw - 150) / 2, 1);
    runFor(d / 2 + 0.25);  // back, resting
    EXPECT_NEAR(shift(), 0, 0.5);
    // Timeline: out from 0 to d, paused until d + 0.5, back by 2d + 0.5, resting until 2d + 1. So
    // at 2.5d + 1 the second slide is halfway out.
    runFor(0.25 + d / 2);  // and again
    EXPECT_NEAR(shift(), -(tw - 150) / 2, 1);

    leave();
    // Leaving stops the slide at once, with no easing back: shift, frame, animations and picture
    // all equal their rest state.
    EXPECT_EQ(shift(), 0);
    EXPECT_EQ(label->textLayer()->frame(), label->originFrame());
    EXPECT_TRUE(label->textLayer()->animationKeys().empty());
    EXPECT_EQ(inkedColumns(*label), rest);
}

TEST_F(KZScrollLabelTest, ThePointerLeavingDuringAPauseDropsTheRestartAndTheLabelCanGo) {
    label->setStringValue(kLong);
    commit();
    double d = label->animationDuration();
    hover();
    runFor(d + 0.1);  // in the pause after the slide
    leave();
    // Five whole cycles: any restart still scheduled from the pause would have fired by now.
    runFor(5 * (d + 1));
    EXPECT_TRUE(label->textLayer()->animationKeys().empty());
    EXPECT_EQ(shift(), 0);

    // A label taken out of its window while it slides or pauses is released with its last owner.
    std::weak_ptr<KZScrollLabel> weak = label;
    hover();
    runFor(d + 0.1);
    label->removeFromSuperview();
    // Dropping the fixture's pointer must leave the label with no owner; anything scheduled in the
    // pause that still held it would keep weak alive.
    label.reset();
    EXPECT_TRUE(weak.expired());
    // Runs the loop on, so callbacks queued for the released label fire with the label gone.
    runFor(1);
}

TEST_F(KZScrollLabelTest, ShortTextsAndDisabledScrollingStayPutWhileClicksStillArrive) {
    struct Case {
        std::string text;
        bool enabled;
        bool scrolls;
    };
    // Only enabled scrolling with an overflowing text slides.
    const std::vector<Case> cases{{kLong, false, false}, {"Short", true, false}, {kLong, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.enabled ? "" : " disabled"));
        label->setIsScrollEnable(c.enabled);
        label->setStringValue(c.text);
        commit();
        int clicks = 0;
        // The handler is set anew for each case, so the count starts at zero; it counts only
        // clicks that name this label.
        label->setClickHandler([&](KZScrollLabel& clicked) { clicks += &clicked == label.get(); });
        hover();
        runFor(0.5);
        EXPECT_EQ(shift() < 0, c.scrolls);
        click(*label, {75, 20});
        // The click arrives whether or not the text scrolls.
        EXPECT_EQ(clicks, 1);
        leave();
    }
    // A text exactly as wide as the label does not scroll.
    label->sizeToFit();
    commit();
    // The width now equals the text width, so scrolling needs the text to be strictly wider.
    EXPECT_FALSE(label->canScroll());
}

TEST_F(KZScrollLabelTest, TextFontSpeedAndLineBreaksFollowTheirRules) {
    // Never given a text: no layer frame, no tracking area.
    EXPECT_FALSE(label->stringValue());
    EXPECT_EQ(label->textLayer()->frame(), CGRectZero);
    EXPECT_TRUE(label->trackingAreas().empty());
    // Setting no text stores an empty string, and the next commit installs the tracking area even
    // for that.
    label->setStringValue(std::nullopt);
    EXPECT_EQ(label->stringValue(), std::optional<std::string>(""));
    commit();
    EXPECT_EQ(label->trackingAreas().size(), 1u);
    EXPECT_EQ(label->trackingAreas()[0]->options(), 0x81u);

    label->setSpeed(0);
    // A speed of 0 is replaced by the default 40.
    EXPECT_EQ(label->speed(), 40u);
    label->setSpeed(20);
    label->setStringValue(kLong);
    commit();
    // Half the default speed doubles the duration.
    EXPECT_DOUBLE_EQ(label->animationDuration(), (label->textSize().width - 150) / 20);

    CGSize small = label->sizeToFit();
    label->setFont(NSFont::systemFontOfSize(26));
    EXPECT_EQ(label->font()->pointSize(), 26);
    EXPECT_EQ(label->textLayer()->fontSize(), 26);
    CGSize large = label->sizeToFit();
    // At 26 points the text is more than 1.8 times as wide, and sizeToFit also resizes the frame
    // to it.
    EXPECT_GT(large.width, small.width * 1.8);
    EXPECT_EQ(label->frame().size, large);

    struct Mode {
        NSLineBreakMode set, read;
    };
    using L = NSLineBreakMode;
    // The three truncating modes read back as set; clipping reads as head, word wrapping as tail
    // and character wrapping as middle.
    for (Mode m : {Mode{L::byTruncatingHead, L::byTruncatingHead}, Mode{L::byClipping, L::byTruncatingHead},
                   Mode{L::byTruncatingTail, L::byTruncatingTail}, Mode{L::byWordWrapping, L::byTruncatingTail},
                   Mode{L::byTruncatingMiddle, L::byTruncatingMiddle}, Mode{L::byCharWrapping, L::byTruncatingMiddle}}) {
        label->setLineBreakMode(m.set);
        EXPECT_EQ(label->lineBreakMode(), m.read) << static_cast<int>(m.set);
    }
}

}  // namespace
