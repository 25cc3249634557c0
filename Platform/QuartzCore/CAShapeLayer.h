#pragma once

#include <optional>

#include "QuartzCore/CALayer.h"

namespace mac {

inline const std::string kCAFillRuleNonZero = "non-zero";
inline const std::string kCAFillRuleEvenOdd = "even-odd";

// A layer that fills and strokes a path in its own space, above its contents and below its
// sublayers. Fill starts opaque black, stroke absent, line width 1, as in Core Animation. The
// stroke is centred on the path.
class CAShapeLayer : public CALayer {
    MAC_OBJECT(CAShapeLayer)
public:
    static std::shared_ptr<CAShapeLayer> make();

    const std::optional<CGPath>& path() const { return path_; }
    void setPath(std::optional<CGPath> path);
    const std::optional<CGColor>& fillColor() const { return fillColor_; }
    void setFillColor(std::optional<CGColor> color);
    const std::optional<CGColor>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<CGColor> color);
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width);
    const std::string& fillRule() const { return fillRule_; }
    void setFillRule(const std::string& rule);

protected:
    CAShapeLayer() = default;
    void renderShape(CGContext& ctx) override;
    CGRect shapeExtent() const override;
    std::optional<CGPath> simpleMaskPath() const override;
    CGPathFillRule simpleMaskFillRule() const override;

private:
    CGRect measureExtent() const;
    CGPathFillRule cgFillRule() const { return fillRule_ == kCAFillRuleEvenOdd ? CGPathFillRule::evenOdd : CGPathFillRule::winding; }
    std::optional<CGPath> path_;
    std::optional<CGColor> fillColor_ = CGColor::black();
    std::optional<CGColor> strokeColor_;
    CGFloat lineWidth_ = 1;
    std::string fillRule_ = kCAFillRuleNonZero;
    mutable CGRect extent_ = CGRectNull;  // shapeExtent, as of extentVersion_
    mutable std::uint64_t extentVersion_ = ~std::uint64_t(0);
};

}  // namespace mac
