/*
 * Tests CARenderer's retained rendering. Each render returns a frame bitmap and a report of the
 * damaged rectangles, the layers whose own drawing was redone, and whether the whole frame was
 * redrawn. The fixture builds a mixed scene and renders it once. Commit renders again and compares
 * every pixel with a fresh full draw from renderInOwnSpace, so an incremental update must match a
 * full draw exactly. The tests also check that damage covers the old and new places of each change
 * but never the untouched far layer, that held frames are left alone, and that animations, shape
 * masks, repeated boxes and clipped corners come out as a full draw does.
 */
#include "QuartzCore/CARenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AppKit/NSFont.h"
#include "CoreImage/CIFilter.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"
#include "QuartzCore/KeptRasters.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
// Size of every rendered frame, in pixels.
constexpr int kWidth = 160, kHeight = 100;

std::shared_ptr<CALayer> NamedLayer(const std::string& name, CGRect frame, std::optional<CGColor> background) {
    auto layer = CALayer::make();
    layer->setName(name);
    layer->setFrame(frame);
    layer->setBackgroundColor(background);
    return layer;
}

// A rectangle of the root's space (y up) in the frame's pixels (y down).
CGRect Device(const CGRect& r) { return CGRect::make(r.origin.x, kHeight - r.origin.y - r.size.height, r.size.width, r.size.height); }

// Merges the report's damage rectangles into one region, so containment and overlap can be tested.
PixelRegion Damaged(const CARenderer::Report& report) {
    PixelRegion region;
    for (const auto& r : report.damage) region.add(PixelRegion(r));
    return region;
}

// Joins layer names with single spaces in report order. No layers gives an empty string.
std::string Names(const std::vector<const CALayer*>& layers) {
    std::string names;
    for (const auto* layer : layers) names += (names.empty() ? "" : " ") + layer->name();
    return names;
}

// A tree of the kinds of layers windows are made of: a group that scrolls, holding two squares
// that overlap and a third that reaches out of the group, a bordered shape, a text, and a far
// corner that nothing below touches.
class CARendererTest : public test::MachineTest {
protected:
    // The base SetUp runs first, before any layer exists. The closing render is the first one, so
    // it is a full draw.
    void SetUp() override {
        MachineTest::SetUp();
        root = NamedLayer("root", CGRect::make(0, 0, kWidth, kHeight), CGColor::sRGB(1, 1, 1, 0.5));
        group = NamedLayer("group", CGRect::make(10, 10, 90, 60), CGColor::sRGB(0, 0, 0, 0.2));
        a = NamedLayer("a", CGRect::make(5, 5, 20, 20), CGColor::sRGB(1, 0, 0));
        b = NamedLayer("b", CGRect::make(15, 15, 20, 20), CGColor::sRGB(0, 0, 1, 0.6));
        out = NamedLayer("out", CGRect::make(80, 40, 30, 10), CGColor::sRGB(0, 0.6, 0));
        shape = CAShapeLayer::make();
        shape->setName("shape");
        shape->setFrame(CGRect::make(110, 10, 30, 30));
        CGPath circle;
        circle.addEllipse(CGRect::make(0, 0, 30, 30));
        shape->setPath(circle);
        shape->setFillColor(CGColor::sRGB(1, 0.5, 0));
        shape->setStrokeColor(CGColor::black());
        shape->setLineWidth(3);
        text = CATextLayer::make();
        text->setName("text");
        text->setFrame(CGRect::make(10, 75, 80, 20));
        text->setFont(NSFont::systemFontOfSize(12));
        text->setFontSize(12);
        text->setForegroundColor(CGColor::black());
        text->setString("Layers");
        far = NamedLayer("far", CGRect::make(140, 80, 15, 15), CGColor::sRGB(0.3, 0.3, 0.3));
        for (const auto& l : {a, b, out}) group->addSublayer(l);
        // Sublayer order decides drawing order: group, shape, text, then far on top.
        for (const auto& l : std::vector<std::shared_ptr<CALayer>>{group, shape, text, far}) root->addSublayer(l);
        frame = renderer.render(*root, kWidth, kHeight);
    }

    // Draws the whole tree afresh into a new bitmap, as the reference for a full redraw.
    sim::BitmapRef Full() const {
        auto ctx = CGContext::makeBitmap(kWidth, kHeight);
        root->renderInOwnSpace(*ctx);
        return ctx->takeImage()->bitmap();
    }
    // Commits the tree and checks the frame against a full redraw of it.
    void Commit() {
        // ASSERT in a void helper only returns from Commit, so the calling test goes on.
        frame = renderer.render(*root, kWidth, kHeight);
        ASSERT_TRUE(frame);
        auto full = Full();
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) differing += frame->pixel(x, y) != full->pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels of the retained frame differ from a full redraw";
    }

    CARenderer renderer;
    sim::BitmapRef frame;
    std::shared_ptr<CALayer> root, group, a, b, out, far;
    std::shared_ptr<CAShapeLayer> shape;
    std::shared_ptr<CATextLayer> text;
};
}  // namespace

// The cases run in order and each builds on the state left by the ones before. When b grows to
// 30×25 about its unchanged centre (25, 25), its new origin is (10, 12.5). When the group scrolls
// to bounds origin (8, -4), a moves from (40, 25) to (32, 29). When the mask widens, the new strip
// x 45 to 70 shifts to 37 and y 0 to 60 shifts to 4, clipped at 60, giving 25×56.
TEST_F(CARendererTest, EachChangeRedrawsItsOldAndNewPlaceOnlyAndMatchesAFullRedraw) {
    ASSERT_TRUE(renderer.report().full);
    EXPECT_TRUE(frame->bytes == Full()->bytes);
    // A 4×4 opaque red image, used later as a's contents.
    auto red = CGImage::make([] {
        auto bitmap = sim::Bitmap::make(4, 4);
        for (int y = 0; y < 4; ++y) std::fill_n(bitmap->row(y), 4, sim::OpaquePixel(200, 0, 0));
        return bitmap;
    }());
    CGPath left;
    left.addRect(CGRect::make(0, 0, 45, 60));
    // Covers the left 45 of the group's 90 points, in the group's own space.
    auto halfMask = CAShapeLayer::make();
    halfMask->setFrame(CGRect::make(0, 0, 90, 60));
    halfMask->setPath(left);
    // In group space (10, 10) from the root.
    auto inGroup = [](CGRect r) { return CGRect::make(r.origin.x + 10, r.origin.y + 10, r.size.width, r.size.height); };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<CGRect> covered;  // root space: must be redrawn
        std::string redrawn;          // the layers whose own drawing is new
    };
    const std::vector<Case> cases = {
        {"a goes above b", [&] { group->insertSublayerAbove(a, b); }, {inGroup({15, 15, 10, 10})}, ""},
        {"a moves", [&] { a->setPosition({50, 35}); }, {inGroup({5, 5, 20, 20}), inGroup({40, 25, 20, 20})}, ""},
        {"b grows", [&] { b->setBounds(CGRect::make(0, 0, 30, 25)); }, {inGroup({15, 15, 20, 20}), inGroup({10, 12.5, 30, 25})}, "b"},
        {"b hides", [&] { b->setHidden(true); }, {inGroup({10, 12.5, 30, 25})}, ""},
        {"b shows again", [&] { b->setHidden(false); }, {inGroup({10, 12.5, 30, 25})}, "b"},
        {"a restyles", [&] { a->setBackgroundColor(CGColor::sRGB(0, 1, 0)); }, {inGroup({40, 25, 20, 20})}, "a"},
        {"a gets a border", [&] { a->setBorderWidth(3); }, {inGroup({40, 25, 20, 20})}, "a"},
        {"a shows an image", [&] { a->setContents(red); }, {inGroup({40, 25, 20, 20})}, "a"},
        {"the group fades, out included", [&] { group->setOpacity(0.5); }, {inGroup({0, 0, 90, 60}), inGroup({80, 40, 30, 10})}, ""},
        {"the group clips out", [&] { group->setMasksToBounds(true); }, {inGroup({90, 40, 20, 10})}, ""},
        {"out leaves", [&] { out->removeFromSuperlayer(); }, {inGroup({80, 40, 10, 10})}, ""},
        {"out comes back at the root", [&] { root->addSublayer(out); }, {CGRect::make(80, 40, 30, 10)}, "out"},
        {"the group rounds its clip", [&] { group->setCornerRadius(12); }, {inGroup({0, 0, 90, 60})}, "group"},
        {"the group scrolls", [&] { group->setBounds(CGRect::make(8, -4, 90, 60)); }, {inGroup({40, 25, 20, 20}), inGroup({32, 29, 20, 20})}, "group"},
        {"a half mask cuts the group", [&] { group->setMask(halfMask); }, {inGroup({45, 0, 45, 60})}, ""},
        {"the mask widens",
         [&] {
             CGPath wider;
             wider.addRect(CGRect::make(0, 0, 70, 60));
             halfMask->setPath(wider);
         },
         {inGroup({45 - 8, 4, 25, 56})}, ""},  // the mask lies in the group's scrolled space
        {"a turns", [&] { a->setAffineTransform(CGAffineTransform{std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 0, 0}); },
         {inGroup({32, 29, 20, 20})}, ""},
        {"a filter clamps the group",
         [&] {
             auto clamp = CIFilter::filterWithName(kCIColorClamp);
             clamp->setValue(CIVector(0, 0, 0, 0), kCIInputMinComponentsKey);
             clamp->setValue(CIVector(0.5, 0.5, 0.5, 1), kCIInputMaxComponentsKey);
             group->setFilters({clamp});
         },
         {inGroup({0, 4, 62, 56})}, ""},
        {"the shape's stroke", [&] { shape->setStrokeColor(CGColor::sRGB(0, 0, 1)); }, {CGRect::make(109, 9, 32, 32)}, "shape"},
        {"the text", [&] { text->setString("Retained"); }, {CGRect::make(10, 75, 80, 20)}, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Commit();
        const auto& report = renderer.report();
        EXPECT_FALSE(report.full);
        PixelRegion damaged = Damaged(report);
        // Every expected rectangle, converted to device pixels, must lie inside the damage.
        for (const auto& r : c.covered) EXPECT_TRUE(damaged.contains(PixelRegion(Device(r)))) << r.origin.x << "," << r.origin.y;
        // The far corner is never touched by a change, so any damage there means too much was
        // redrawn.
        EXPECT_FALSE(damaged.overlaps(Device(far->frame()))) << "a layer nothing touched is redrawn";
        // Only layers whose own look changed are redrawn. Moves, reordering, opacity and clipping
        // reuse what was already drawn and leave the list empty.
        EXPECT_EQ(Names(report.redrawn), c.redrawn);
    }
}

// Rendering an unchanged tree returns the same frame object and reports no damage and no redrawn
// layers.
TEST_F(CARendererTest, ANewFrameDrawsOverAnOlderOneOnlyWhenNobodyHoldsIt) {
    // Nothing changed: the same frame, nothing drawn.
    auto first = frame;
    EXPECT_EQ(renderer.render(*root, kWidth, kHeight), first);
    EXPECT_TRUE(renderer.report().damage.empty());
    EXPECT_TRUE(renderer.report().redrawn.empty());

    // Frames let go of are drawn over, each brought up to date with every change since it was drawn.
    std::vector<std::uint8_t> held = first->bytes;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        // Each step moves a and recolours b or out in turn.
        a->setPosition({20.0 + 10 * step, 15.0 + 3 * step});
        (step % 2 ? b : out)->setBackgroundColor(CGColor::sRGB(0.1 * step, 0.5, 0.2));
        Commit();
    }
    EXPECT_TRUE(first->bytes == held) << "a frame someone holds was drawn over";
}

// A quarter turn of a and a fade of text, each lasting 1 s. After each 0.25 s step the frame must
// match a full draw, and the damage must stay off the far layer.
TEST_F(CARendererTest, AnimationsRedrawWhereTheyMoveAtTheFramesMoment) {
    auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    turn->setFromValue(0);
    turn->setToValue(M_PI / 2);
    turn->setDuration(1);
    a->addAnimation(turn, "turn");
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1);
    fade->setToValue(0);
    fade->setDuration(1);
    text->addAnimation(fade, "fade");
    for (double t : {0.25, 0.5, 0.75, 1.5}) {
        SCOPED_TRACE(t);
        runFor(0.25);
        Commit();
        EXPECT_FALSE(Damaged(renderer.report()).overlaps(Device(far->frame())));
    }
}

// The mask sits at (0.5, 0.25) inside a layer at (20, 10). The reference fills the same rounded
// path translated by the sum of both offsets, and the two must match pixel for pixel.
TEST_F(CARendererTest, AShapeMaskCutsAsAFillOfItsPathDoes) {
    // The mask sits off the pixel grid, so the pixels along its edge are partly covered.
    auto masked = NamedLayer("masked", CGRect::make(20, 10, 101, 71), CGColor::sRGB(1, 0, 0));
    auto mask = CAShapeLayer::make();
    mask->setFrame(CGRect::make(0.5, 0.25, 100, 70));
    CGPath rounded;
    rounded.addRoundedRect(CGRect::make(0, 0, 100, 70), 18, 18);
    mask->setPath(rounded);
    masked->setMask(mask);
    // Has no background of its own and gets its own renderer, so the only drawing comes from the
    // masked layer.
    auto plain = NamedLayer("plain", CGRect::make(0, 0, kWidth, kHeight), std::nullopt);
    plain->addSublayer(masked);
    CARenderer own;
    auto drawn = own.render(*plain, kWidth, kHeight);
    ASSERT_TRUE(drawn);

    auto expected = CGContext::makeBitmap(kWidth, kHeight);
    expected->translateBy(20 + 0.5, 10 + 0.25);
    expected->setFillColor(CGColor::sRGB(1, 0, 0));
    expected->beginPath();
    expected->addPath(rounded);
    expected->fillPath();
    auto reference = expected->takeImage()->bitmap();
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += drawn->pixel(x, y) != reference->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The boxes at x 4 and 44 share a fractional position, while 84.25 does not. After each change,
// the live render must equal a tree built afresh from the same looks.
TEST_F(CARendererTest, LayersThatDrawTheSameBoxShowItAsEachWouldAloneThroughEveryChange) {
    // Rounded boxes of one size, colour and border, at the same fraction of a pixel, and one at
    // another fraction: through every change each shows what a box made afresh shows, alone.
    struct Look {
        double x;
        CGColor fill = CGColor::sRGB(0.2, 0.4, 0.8, 0.5);
        CGFloat borderWidth = 1.5;
        CGColor border = CGColor::sRGB(0, 0, 0, 0.7);
        CGFloat radius = 6, width = 30;
        unsigned corners = 15;
    };
    std::vector<Look> looks{{4.0}, {44.0}, {84.25}};
    auto apply = [](CALayer& box, const Look& look) {
        box.setFrame(CGRect::make(look.x, 30, look.width, 20));
        box.setBackgroundColor(look.fill);
        box.setBorderWidth(look.borderWidth);
        box.setBorderColor(look.border);
        box.setCornerRadius(look.radius);
        box.setMaskedCorners(look.corners);
    };
    auto treeOf = [&](std::vector<std::shared_ptr<CALayer>>& boxes) {
        auto top = NamedLayer("top", CGRect::make(0, 0, kWidth, kHeight), std::nullopt);
        boxes.clear();
        for (const auto& look : looks) {
            auto box = CALayer::make();
            apply(*box, look);
            top->addSublayer(box);
            boxes.push_back(box);
        }
        return top;
    };
    std::vector<std::shared_ptr<CALayer>> boxes;
    auto live = treeOf(boxes);
    // The first change does nothing, so step 0 checks the initial render. The last change restores
    // box 0 to its defaults.
    std::vector<std::function<void()>> changes{
        [] {},
        [&] { looks[0].fill = CGColor::sRGB(0.9, 0.1, 0.1, 0.5); },
        [&] { looks[1].borderWidth = 3; },
        [&] { looks[1].border = CGColor::sRGB(0, 0.5, 0); },
        [&] { looks[2].radius = 2; },
        [&] { looks[2].width = 24; },
        [&] { looks[0].corners = 1; },
        [&] { looks[0] = Look{4.0}; },
    };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        SCOPED_TRACE(step);
        changes[step]();
        // All looks are applied again, so the boxes that did not change are set to their current
        // values.
        for (std::size_t i = 0; i < boxes.size(); ++i) apply(*boxes[i], looks[i]);
        frame = renderer.render(*live, kWidth, kHeight);
        ASSERT_TRUE(frame);
        // Called before drawing the reference, so the fresh tree does not draw from rasters kept
        // during the live render.
        KeptRasters::forgetKept();
        std::vector<std::shared_ptr<CALayer>> fresh;
        auto ctx = CGContext::makeBitmap(kWidth, kHeight);
        treeOf(fresh)->renderInOwnSpace(*ctx);
        auto alone = ctx->takeImage()->bitmap();
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) differing += frame->pixel(x, y) != alone->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// No layer draws a background, so each redrawn area must start clear rather than keep the old dot
// colour. The dot sits in the corner cut away by the rounded clip.
TEST_F(CARendererTest, AFrameDrawnOverAnOlderOneIsClearWhereItsFirstDrawingIsAClippedCorner) {
    // Nothing below draws a background: what a change redraws starts at a rounded clip's corner.
    auto top = NamedLayer("top", CGRect::make(0, 0, kWidth, kHeight), std::nullopt);
    auto clipped = NamedLayer("clipped", CGRect::make(20, 10, 100, 70), std::nullopt);
    clipped->setMasksToBounds(true);
    clipped->setCornerRadius(12);
    auto dot = NamedLayer("dot", CGRect::make(0, 0, 6, 6), CGColor::sRGB(0, 0, 1, 0.8));
    clipped->addSublayer(dot);
    top->addSublayer(clipped);
    CARenderer own;
    // The first render is full. The loop then asserts that each recolour is drawn incrementally
    // and still equals a whole draw.
    sim::BitmapRef drawn = own.render(*top, kWidth, kHeight);
    for (double shade : {0.2, 0.5, 0.8, 0.3, 0.9}) {
        SCOPED_TRACE(shade);
        // Alpha changes along with the colour, so any leftover earlier drawing under the dot would
        // show.
        dot->setBackgroundColor(CGColor::sRGB(shade, 0, 1 - shade, shade));
        drawn = own.render(*top, kWidth, kHeight);
        ASSERT_TRUE(drawn);
        ASSERT_FALSE(own.report().full);
        auto ctx = CGContext::makeBitmap(kWidth, kHeight);
        top->renderInOwnSpace(*ctx);
        auto whole = ctx->takeImage()->bitmap();
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) differing += drawn->pixel(x, y) != whole->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}
