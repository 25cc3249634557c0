#include "KZTextField.h"

namespace kz {

namespace {
// Centres the text line vertically; the field editor follows while the cell scrolls, and a click
// anywhere counts as one in the text.
class KZTextFieldCell : public mac::NSTextFieldCell {
    MAC_OBJECT(KZTextFieldCell)
public:
    static std::shared_ptr<KZTextFieldCell> make() { return makeCell<KZTextFieldCell>(); }

    mac::CGRect drawingRectForBounds(const mac::CGRect& bounds) const override {
        mac::CGRect r = NSTextFieldCell::drawingRectForBounds(bounds);
        mac::CGFloat h = cellSizeForBounds(bounds).height;
        if (r.size.height > h) return mac::CGRect::make(r.origin.x, r.origin.y + (bounds.size.height - h) * 0.5, r.size.width, h);
        return r;
    }

    void selectWithFrame(const mac::CGRect& frame, mac::NSView& view, mac::NSText& editor, const std::shared_ptr<mac::NSTextDelegate>& delegate,
                         std::int64_t start, std::int64_t length) override {
        NSTextFieldCell::selectWithFrame(isScrollable() ? drawingRectForBounds(frame) : frame, view, editor, delegate, start, length);
    }

    void editWithFrame(const mac::CGRect& frame, mac::NSView& view, mac::NSText& editor, const std::shared_ptr<mac::NSTextDelegate>& delegate,
                       const mac::NSEventRef& event) override {
        NSTextFieldCell::editWithFrame(isScrollable() ? drawingRectForBounds(frame) : frame, view, editor, delegate, event);
    }

    mac::NSCellHitResult hitTestForEvent(const mac::NSEventRef&, const mac::CGRect&, mac::NSView&) override { return mac::NSCellHitEditableTextArea; }

protected:
    KZTextFieldCell() = default;
    void initTextCell(const std::string& text) override {
        NSTextFieldCell::initTextCell(text);
        setScrollable(true);
    }
};

MAC_OBJECT_IMPL(KZTextFieldCell, mac::NSTextFieldCell)
}  // namespace

MAC_OBJECT_IMPL(KZTextField, mac::NSTextField)

void KZTextField::initWithFrame(const mac::CGRect& frame) {
    lineFeed_ = false;
    NSTextField::initWithFrame(frame);
    setCell(KZTextFieldCell::make());
    setEditable(true);
}

void KZTextField::setLineFeed(bool lineFeed) {
    lineFeed_ = lineFeed;
    if (auto c = cell()) c->setScrollable(!lineFeed);
}

}  // namespace kz
