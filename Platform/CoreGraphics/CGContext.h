#pragma once

#include <memory>
#include <vector>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGradient.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "Sim/Bitmap.h"

typedef struct _cairo cairo_t;

namespace mac {

enum class CGInterpolationQuality { default_ = 0, none = 1, low = 2, medium = 4, high = 3 };
enum class CGBlendMode { normal = 0, clear = 16, copy = 17, sourceIn = 18 };

class CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

// A drawing destination over cairo. User space starts as Core Graphics' does: origin at the bottom
// left, y up; the views and layers above flip it where their own space is flipped. Fill and stroke
// colours, alpha and interpolation are part of the graphics state (saved and restored with the
// CTM and clip); the current path is not, as in Core Graphics. Images draw bilinear by default, at
// the size they land on (see CGImage's renditions).
// Main thread, or one thread per context.
class CGContext {
public:
    // A bitmap context of width × height pixels, transparent. Empty when a side is not positive.
    static CGContextRef makeBitmap(int width, int height);
    // Over an existing bitmap, drawing over what it holds (a pooled surface, cleared by its pool).
    static CGContextRef makeBitmap(std::shared_ptr<sim::Bitmap> bitmap);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    cairo_t* cairo() const { return cr_; }
    // Bitmap contexts: size in pixels, the bitmap drawn into, and images of it.
    int width() const { return width_; }
    int height() const { return height_; }
    // A copy of the pixels drawn so far, the context stays usable.
    CGImageRef makeImage();
    // Hands the pixels over without copying; the context draws nothing afterwards.
    CGImageRef takeImage();

    void saveGState();
    void restoreGState();
    void translateBy(CGFloat x, CGFloat y);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat radians);
    void concatenate(const CGAffineTransform& t);
    // User space to device pixels (y down), and replacing it (for drawings placed to the pixel).
    CGAffineTransform ctm() const;
    void setCTM(const CGAffineTransform& t);
    // Whether user space has y pointing up on the device.
    bool userSpaceIsYUp() const;

    void setFillColor(const CGColor& color);
    void setStrokeColor(const CGColor& color);
    void setAlpha(CGFloat alpha);
    void setLineWidth(CGFloat width);
    void setBlendMode(CGBlendMode mode);
    void setShouldAntialias(bool antialias);
    void setInterpolationQuality(CGInterpolationQuality quality);
    // Drawing between these goes into a layer of its own that is then laid over the context with
    // the context's alpha, as one picture (so sourceIn inside the layer sees only the layer).
    void beginTransparencyLayer();
    void endTransparencyLayer();
    CGFloat alpha() const { return state().alpha; }

    void beginPath();
    void move(CGPoint to);
    void addLine(CGPoint to);
    void addRect(const CGRect& rect);
    void addPath(const CGPath& path);
    void closePath();
    void fillPath(CGPathFillRule rule = CGPathFillRule::winding);
    void strokePath();
    void clip(CGPathFillRule rule = CGPathFillRule::winding);
    void clip(const CGRect& rect);

    void fill(const CGRect& rect);
    void stroke(const CGRect& rect);
    void clear(const CGRect& rect);
    // The image fills rect with its first row at rect's maximum y, as Core Graphics draws it: upright
    // in a y-up space.
    void draw(const CGImage& image, const CGRect& rect);
    // The same, with the first row at the top of rect as seen on the device: upright in any space.
    void drawUpright(const CGImage& image, const CGRect& rect);
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
    // From the start circle to the end circle; extends past either only with its option.
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                            unsigned options);

    // Cairo's surface status: false once the context can no longer draw.
    bool isValid() const;

private:
    struct GState {
        CGColor fill = CGColor::black();
        CGColor stroke = CGColor::black();
        CGFloat alpha = 1;
        CGInterpolationQuality interpolation = CGInterpolationQuality::default_;
    };
    CGContext() = default;
    static CGContextRef over(std::shared_ptr<sim::Bitmap> bitmap);
    const GState& state() const { return states_.back(); }
    GState& state() { return states_.back(); }
    void setSource(const CGColor& color);
    void paintImage(const CGImage& image, const CGRect& rect, bool flipRows);
    // What draws an image over rect: the image itself where its pixels land about one to one or
    // grow, else (a described image, or pixels shrunk to half or less) its rendition at the device
    // size, kept in `drawn`. Null when nothing can be drawn.
    const CGImage* imageToPaint(const CGImage& image, const CGRect& rect, CGImageRef& drawn) const;

    cairo_t* cr_ = nullptr;
    bool ownsCairo_ = false;
    std::vector<CGFloat> layerAlphas_;  // the alpha each open transparency layer is laid over with
    std::shared_ptr<sim::Bitmap> bitmap_;
    int width_ = 0, height_ = 0;
    std::vector<GState> states_{GState{}};
};

}  // namespace mac
