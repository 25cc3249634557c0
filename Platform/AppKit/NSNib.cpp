/*
 * Holds a factory that runs on each instantiate; an empty factory gives no nib.
 */
#include "AppKit/NSNib.h"

namespace mac {

MAC_OBJECT_IMPL(NSNib, NSObject)

std::shared_ptr<NSNib> NSNib::make(Factory factory) {
    if (!factory) return nullptr;
    return alloc<NSNib>(std::move(factory));
}

}  // namespace mac
