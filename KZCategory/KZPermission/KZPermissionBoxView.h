#pragma once

#include "AppKit/NSBox.h"

namespace kz {

// The rounded box that holds the permission rows; its fill follows the application's appearance.
class KZPermissionBoxView : public mac::NSBox {
    MAC_OBJECT(KZPermissionBoxView)
public:
    static std::shared_ptr<KZPermissionBoxView> make() { return makeView<KZPermissionBoxView>(mac::CGRectZero); }

    // Black at 0.15 in the dark appearance, white at 0.4 in the light one.
    virtual void updateFillColor();
    void viewDidChangeEffectiveAppearance() override;

protected:
    KZPermissionBoxView() = default;
    void initWithFrame(const mac::CGRect& frame) override;
};

}  // namespace kz
