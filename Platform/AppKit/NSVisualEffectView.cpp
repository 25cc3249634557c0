/*
 * Gives materials a flat colour for the light and the dark appearance and paints it as the layer's
 * background instead of drawing. The material and emphasis setters mark the view for display.
 * Because the view answers true to wantsUpdateLayer, the window's display pass then calls
 * updateLayer, which picks the tint for the current effective appearance.
 */
#include "AppKit/NSVisualEffectView.h"

#include <algorithm>

namespace mac {

MAC_OBJECT_IMPL(NSVisualEffectView, NSView)

namespace {
struct Tint {
    int light[3];
    CGFloat lightAlpha;
    int dark[3];
    CGFloat darkAlpha;
};

// The flat stand-ins of the materials, light and dark.
Tint tintOf(NSVisualEffectMaterial material) {
    using M = NSVisualEffectMaterial;
    // Materials without a case of their own, such as appearanceBased and windowBackground, take
    // the default row.
    switch (material) {
        case M::hudWindow: return {{238, 238, 238}, 0.88, {30, 30, 30}, 0.88};
        case M::menu:
        case M::popover:
        case M::toolTip: return {{246, 246, 246}, 0.94, {42, 42, 42}, 0.94};
        case M::sidebar:
        case M::underWindowBackground: return {{226, 226, 226}, 0.9, {38, 38, 38}, 0.9};
        case M::titlebar:
        case M::headerView: return {{232, 232, 232}, 0.96, {46, 46, 46}, 0.96};
        case M::selection: return {{0, 99, 225}, 0.8, {0, 88, 208}, 0.8};
        case M::sheet:
        case M::fullScreenUI: return {{242, 242, 242}, 0.95, {34, 34, 34}, 0.95};
        case M::contentBackground: return {{255, 255, 255}, 1, {30, 30, 30}, 1};
        case M::underPageBackground: return {{208, 208, 208}, 1, {28, 28, 28}, 1};
        case M::dark:
        case M::ultraDark: return {{40, 40, 40}, 0.9, {20, 20, 20}, 0.9};
        case M::light:
        case M::mediumLight: return {{245, 245, 245}, 0.9, {245, 245, 245}, 0.9};
        default: return {{236, 236, 236}, 1, {50, 50, 50}, 1};
    }
}
}  // namespace

void NSVisualEffectView::setMaterial(NSVisualEffectMaterial material) {
    material_ = material;
    setNeedsDisplay(true);
}

void NSVisualEffectView::setEmphasized(bool emphasized) {
    emphasized_ = emphasized;
    setNeedsDisplay(true);
}

CGColor NSVisualEffectView::tintColor(const NSAppearance& appearance) const {
    Tint t = tintOf(material_);
    bool dark = appearance.isDark();
    const int* c = dark ? t.dark : t.light;
    CGFloat alpha = dark ? t.darkAlpha : t.lightAlpha;
    // Emphasis adds 0.06 to the alpha, capped at 1: hudWindow goes from 0.88 to 0.94, and
    // contentBackground stays at 1.
    if (emphasized_) alpha = std::min(1.0, alpha + 0.06);
    return CGColor::sRGB(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, alpha);
}

// Uses renderingLayer, so the tint is set even when the view does not want a layer.
void NSVisualEffectView::updateLayer() { renderingLayer()->setBackgroundColor(tintColor(*effectiveAppearance())); }

}  // namespace mac
