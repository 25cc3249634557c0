#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QuartzCore/CALayer.h"
#include "QuartzCore/CATextLayerFont.h"

namespace mac {

// A layer that draws a text over its bounds, from the top left, above its contents and below its
// sublayers, clipped to its bounds. As in Core Animation: font size 36, opaque white, no
// truncation, not wrapped. Until a font is set the layer shows no text.
class CATextLayer : public CALayer {
    MAC_OBJECT(CATextLayer)
public:
    static std::shared_ptr<CATextLayer> make();

    const std::optional<std::string>& string() const { return string_; }
    void setString(std::optional<std::string> string);
    const std::shared_ptr<CATextLayerFont>& font() const { return font_; }
    void setFont(std::shared_ptr<CATextLayerFont> font);
    CGFloat fontSize() const { return fontSize_; }
    void setFontSize(CGFloat size);
    const std::optional<CGColor>& foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(std::optional<CGColor> color);
    // kCATruncationNone, Start, End or Middle; any other text is refused.
    const std::string& truncationMode() const { return truncationMode_; }
    void setTruncationMode(const std::string& mode);
    bool isWrapped() const { return wrapped_; }
    void setWrapped(bool wrapped);

protected:
    CATextLayer() = default;
    void renderShape(CGContext& ctx) override;
    CGRect shapeExtent() const override;

private:
    bool showsText() const;
    std::optional<std::string> string_;
    std::shared_ptr<CATextLayerFont> font_;
    CGFloat fontSize_ = 36;
    std::optional<CGColor> foregroundColor_ = CGColor::white();
    std::string truncationMode_ = kCATruncationNone;
    bool wrapped_ = false;
};

}  // namespace mac
