#include "KZPermission/KZPermissionBoxView.h"

#include "AppKit/NSApplication.h"

namespace kz {

MAC_OBJECT_IMPL(KZPermissionBoxView, mac::NSBox)

void KZPermissionBoxView::initWithFrame(const mac::CGRect& frame) {
    mac::NSBox::initWithFrame(frame);
    setBoxType(mac::NSBoxType::custom);
    setCornerRadius(15);
    setBorderWidth(0);
    setContentViewMargins({0, 0});
    updateFillColor();
}

void KZPermissionBoxView::updateFillColor() {
    auto appearance = mac::NSApplication::shared()->effectiveAppearance();
    auto match = appearance ? appearance->bestMatchFromAppearancesWithNames({mac::NSAppearanceNameDarkAqua, mac::NSAppearanceNameAqua}) : std::nullopt;
    bool dark = match == mac::NSAppearanceNameDarkAqua;
    setFillColor(dark ? mac::NSColor::colorWithWhite(0, 0.15) : mac::NSColor::colorWithWhite(1, 0.4));
}

void KZPermissionBoxView::viewDidChangeEffectiveAppearance() {
    mac::NSBox::viewDidChangeEffectiveAppearance();
    updateFillColor();
}

}  // namespace kz
