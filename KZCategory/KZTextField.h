#pragma once

#include <memory>

#include "AppKit/NSTextField.h"

namespace kz {

// A text field open to editing whose text is centred vertically, as one scrolling line (lineFeed
// false, the start) or wrapped lines (lineFeed true). Its cell is the kit's centring cell.
class KZTextField : public mac::NSTextField {
    MAC_OBJECT(KZTextField)
public:
    static std::shared_ptr<KZTextField> make(const mac::CGRect& frame = mac::CGRectZero) { return makeView<KZTextField>(frame); }

    bool lineFeed() const { return lineFeed_; }
    // Also makes the cell scroll (false) or not (true).
    void setLineFeed(bool lineFeed);

protected:
    KZTextField() = default;
    void initWithFrame(const mac::CGRect& frame) override;

private:
    bool lineFeed_ = false;
};

}  // namespace kz
