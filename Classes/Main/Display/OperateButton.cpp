/*
 * Draws the round window-action button and tracks the pointer over it. drawRect fills an oval with
 * the type's gradient, outlines it, draws the glyph, then darkens the oval for a press or hover.
 * Tracking areas are rebuilt on each update so mouseEntered and mouseExited can flip isMouseEnter_
 * and ask for a redraw.
 */
#include "Main/Display/OperateButton.h"

#include "AppKit/NSApplication.h"
#include "AppKit/NSBezierPath.h"
#include "AppKit/NSGradient.h"
#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"
#include "KZKit/KZColor.h"
#include "KZKit/NSView+KZHelpers.h"

namespace zorvo {

using mac::CGFloat;
using mac::NSBezierPath;

MAC_OBJECT_IMPL(OperateButton, mac::NSControl)

namespace {
// Four RGB triples per type: gradient start and end, the oval's outline, and the glyph's colour.
struct Look {
    std::uint8_t start[3], end[3], stroke[3], glyph[3];
};

// Each look is a function-local static, so the returned pointer stays valid for the program's
// life; any other type gets null, and drawRect then draws nothing past the base control.
const Look* lookOf(OperateButtonType type) {
    static const Look quit{{189, 82, 255}, {196, 89, 255}, {158, 59, 224}, {64, 0, 120}};
    static const Look close{{255, 95, 86}, {255, 99, 91}, {226, 62, 55}, {77, 0, 0}};
    static const Look mini{{255, 189, 46}, {255, 197, 47}, {223, 157, 24}, {153, 88, 1}};
    static const Look fullscreen{{39, 201, 63}, {39, 208, 65}, {46, 176, 60}, {1, 100, 0}};
    switch (type) {
        case OperateButtonType::quit: return &quit;
        case OperateButtonType::close: return &close;
        case OperateButtonType::mini: return &mini;
        case OperateButtonType::fullscreen: return &fullscreen;
        default: return nullptr;
    }
}

mac::NSColorRef rgb(const std::uint8_t (&c)[3]) { return kz::RGBA(c[0], c[1], c[2], 1); }
}  // namespace

std::shared_ptr<OperateButton> OperateButton::make(OperateButtonType type) {
    auto button = makeView<OperateButton>(mac::CGRectZero);
    button->type_ = type;
    return button;
}

OperateButton::~OperateButton() {
    // Walks a copy of the list, because each removal changes the view's own list of areas.
    for (const auto& area : std::vector(trackingAreas())) removeTrackingArea(area);
}

void OperateButton::drawRect(const mac::CGRect& dirtyRect) {
    NSControl::drawRect(dirtyRect);
    const Look* look = lookOf(type_);
    if (!look) return;
    CGFloat w = frame().size.width, h = frame().size.height;
    // Inset by half a point so the 0.5-wide outline, centred on the path, stays inside the bounds;
    // a 14×14 button gets a 13×13 oval at (0.5, 0.5).
    auto oval = NSBezierPath::bezierPathWithOvalInRect(mac::CGRect::make(0.5, 0.5, w - 1, h - 1));
    mac::NSGradient::make(rgb(look->start), rgb(look->end))->drawInBezierPathRelativeCenterPosition(*oval, {0, 0});
    rgb(look->stroke)->setStroke();
    oval->setLineWidth(0.5);
    oval->stroke();
    rgb(look->glyph)->set();
    drawGlyph(w, h);
    // A press wins over hover: the overlay is 50% black when highlighted and 25% when only
    // hovered, drawn last so it tints the glyph too.
    if (isHighlighted()) {
        kz::BlackColorAlpha(0.5)->setFill();
        oval->fill();
    } else if (isMouseEnter_) {
        kz::BlackColorAlpha(0.25)->setFill();
        oval->fill();
    }
}

void OperateButton::drawGlyph(CGFloat w, CGFloat h) const {
    auto path = NSBezierPath::bezierPath();
    switch (type_) {
        case OperateButtonType::quit:
            // A power sign: the open ring thin, then ring and bar together a little heavier.
            path->appendBezierPathWithArcWithCenter({w / 2, h / 2}, 0.27 * w, -50, 230);
            path->setLineWidth(0.75);
            path->stroke();
            // The view is flipped, so 15% of the height is near the top and the bar runs down to
            // the centre.
            path->moveToPoint({w / 2, 0.15 * h});
            path->lineToPoint({w / 2, h / 2});
            path->setLineWidth(1.2);
            path->stroke();
            break;
        case OperateButtonType::close:
            // Two diagonals between 30% and 70% of each side form the cross.
            path->moveToPoint({0.3 * w, 0.3 * h});
            path->lineToPoint({0.7 * w, 0.7 * h});
            path->moveToPoint({0.7 * w, 0.3 * h});
            path->lineToPoint({0.3 * w, 0.7 * h});
            path->setLineWidth(1);
            path->stroke();
            break;
        case OperateButtonType::mini: {
            // A crisp bar: without anti-aliasing its two pixel rows stay solid.
            auto& cg = mac::NSGraphicsContext::currentContext()->cgContext();
            cg.setShouldAntialias(false);
            path->moveToPoint({0.2 * w, 0.5 * h});
            path->lineToPoint({0.8 * w, 0.5 * h});
            path->setLineWidth(2);
            path->stroke();
            cg.setShouldAntialias(true);
            break;
        }
        case OperateButtonType::fullscreen:
            // Two closed triangles, filled rather than stroked: one with its corner lower-left,
            // one upper-right, in flipped coordinates.
            path->moveToPoint({0.25 * w, 0.75 * h});
            path->lineToPoint({0.25 * w, h / 3});
            path->lineToPoint({2 * w / 3, 0.75 * h});
            path->closePath();
            path->moveToPoint({0.75 * w, 0.25 * h});
            path->lineToPoint({0.75 * w, 2 * h / 3});
            path->lineToPoint({w / 3, 0.25 * h});
            path->closePath();
            path->fill();
            break;
        default: break;
    }
}

void OperateButton::mouseDown(const mac::NSEventRef&) {
    // A press only takes focus; the action is sent from mouseUp.
    if (auto w = window()) w->makeFirstResponder(self<OperateButton>());
}

void OperateButton::mouseUp(const mac::NSEventRef&) {
    if (!action().empty()) sendAction(action(), target());
}

void OperateButton::mouseEntered(const mac::NSEventRef&) {
    isMouseEnter_ = true;
    setNeedsDisplay(true);
}

void OperateButton::mouseExited(const mac::NSEventRef&) {
    isMouseEnter_ = false;
    setNeedsDisplay(true);
}

void OperateButton::updateTrackingAreas() {
    NSControl::updateTrackingAreas();
    auto me = self<OperateButton>();
    // Old areas are removed before a new one is added, so repeated updates do not leave several
    // areas behind.
    kz::removeAllTrackingAreas(me);
    kz::addMouseTracking(me);
}

}  // namespace zorvo
