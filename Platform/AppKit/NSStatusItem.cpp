#include "AppKit/NSStatusItem.h"

#include <algorithm>

#include "ObjC/SharedInstance.h"

namespace mac {

MAC_OBJECT_IMPL(NSStatusItem, NSObject)
MAC_OBJECT_IMPL(NSStatusBar, NSObject)

std::shared_ptr<NSStatusBar> NSStatusBar::systemStatusBar() {
    static const SharedInstance<NSStatusBar> instance([] { return make(); });
    return instance.get();
}

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(CGFloat length) {
    auto item = alloc<NSStatusItem>();
    item->length_ = length;
    items_.push_back(item);
    return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

}  // namespace mac
