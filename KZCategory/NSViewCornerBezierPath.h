#pragma once

#include <memory>

#include "AppKit/NSBezierPath.h"
#include "CoreGraphics/CGPath.h"

namespace kz {

// A rounded rectangle with continuous corners: each corner is three cubic segments that blend from
// the straight edge into the curve, reaching coeff × radius along both edges. The top edge is the one
// at the smaller y. Radii are used as given: nothing limits them to the rectangle's size.
class NSViewCornerBezierPath : public mac::NSBezierPath {
    MAC_OBJECT(NSViewCornerBezierPath)
public:
    static std::shared_ptr<NSViewCornerBezierPath> make();
    // init(rect:topLeft:topRight:bottomRight:bottomLeft:)
    static std::shared_ptr<NSViewCornerBezierPath> make(const mac::CGRect& rect, mac::CGFloat topLeft, mac::CGFloat topRight,
                                                        mac::CGFloat bottomRight, mac::CGFloat bottomLeft);

    mac::CGFloat coeff() const { return coeff_; }
    void setCoeff(mac::CGFloat coeff) { coeff_ = coeff; }
    // The path as a new Core Graphics path, element by element.
    virtual mac::CGPath getCGPath() const;

protected:
    NSViewCornerBezierPath() = default;

private:
    void addCorner(mac::CGPoint start, mac::CGPoint along, mac::CGPoint across, mac::CGFloat radius, mac::CGFloat s);
    mac::CGFloat coeff_ = 1.28195;
};

}  // namespace kz
