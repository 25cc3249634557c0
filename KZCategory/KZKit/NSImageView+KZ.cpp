#include "KZKit/NSImageView+KZ.h"

#include "Dispatch/DispatchQueue.h"

namespace kz {

using namespace mac;

void aspectFill(const std::shared_ptr<NSImageView>& view) {
    NSImageRef image = view ? view->image() : nullptr;
    if (!image) return;
    CGFloat iw = image->size().width, ih = image->size().height;
    CGFloat vw = view->frame().size.width, vh = view->frame().size.height;
    if (!(iw > 0 && ih > 0 && vw > 0 && vh > 0)) return;
    CGSize source = vw / vh < iw / ih ? CGSize{ih * vw / vh, ih} : CGSize{iw, iw * vh / vw};
    CGRect from = CGRect::make((iw - source.width) / 2, (ih - source.height) / 2, source.width, source.height);
    NSImageRef filled = NSImage::make({vw, vh});
    DispatchQueue::global().async([view, image, filled, from, vw, vh] {
        filled->lockFocus();
        image->drawInRect(CGRect::make(0, 0, vw, vh), from, NSCompositingOperation::copy, 1.0);
        filled->unlockFocus();
        DispatchQueue::main().async([view, image, filled] {
            // A newer image set meanwhile wins over this crop of the old one.
            if (view->image() == image) view->setImage(filled);
        });
    });
}

}  // namespace kz
