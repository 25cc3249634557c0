#include "AppKit/ApplicationIcon.h"

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPath.h"
#include "Foundation/NSBundle.h"
#include "ObjC/SharedInstance.h"

namespace mac {

namespace {
// A blue-grey tile with a light frame and a white "A", drawn at `pixels` square. The bitmap's space
// has y up: the letter's apex is its highest point.
CGImageRef drawGenericIcon(int pixels) {
    auto ctx = CGContext::makeBitmap(pixels, pixels);
    const CGFloat s = pixels / 32.0;
    CGPath tile;
    tile.addRoundedRect(CGRect::make(2 * s, 2 * s, 28 * s, 28 * s), 6 * s, 6 * s);
    ctx->addPath(tile);
    ctx->setFillColor(CGColor::sRGB(0.45, 0.53, 0.66));
    ctx->fillPath();
    ctx->addPath(tile);
    ctx->setStrokeColor(CGColor::gray(0.85));
    ctx->setLineWidth(s);
    ctx->strokePath();
    ctx->setStrokeColor(CGColor::white());
    ctx->setLineWidth(2.5 * s);
    ctx->beginPath();
    ctx->move({9 * s, 7 * s});
    ctx->addLine({16 * s, 25 * s});
    ctx->addLine({23 * s, 7 * s});
    ctx->move({11.5 * s, 13.5 * s});
    ctx->addLine({20.5 * s, 13.5 * s});
    ctx->strokePath();
    return ctx->takeImage();
}
}  // namespace

NSImageRef GenericApplicationIcon() {
    static const SharedInstance<NSImage> instance([] {
        auto icon = NSImage::make({32, 32});
        for (int pixels : {32, 256}) icon->addRepresentation(NSBitmapImageRep::make(drawGenericIcon(pixels)));
        return icon;
    });
    return instance.get();
}

NSImageRef ApplicationIcon(const std::string& bundlePath) {
    auto bundle = bundlePath.empty() ? nullptr : NSBundle::make(bundlePath);
    auto name = bundle ? bundle->objectForInfoDictionaryKey("CFBundleIconFile").stringValue() : std::nullopt;
    if (name && !name->empty() && name->find('/') == std::string::npos) {
        std::string base = bundle->resourcePath() + "/" + *name;
        for (const std::string& file : {base, base + ".icns", base + ".png"})
            if (auto image = NSImage::makeWithContentsOfFile(file)) return image;
    }
    return GenericApplicationIcon();
}

}  // namespace mac
