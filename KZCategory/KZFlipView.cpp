/*
 * Registers runtime methods "tag" and "setTag:" that forward to the view's own tag, converting it
 * to and from the runtime value type.
 */
#include "KZFlipView.h"

namespace kz {

MAC_OBJECT_IMPL(KZFlipView, mac::NSView, [](mac::ObjCClass& c) {
    c.addMethod("tag", [](mac::NSObject& self, const mac::Value&) { return mac::Value(static_cast<KZFlipView&>(self).tag()); });
    c.addMethod("setTag:", [](mac::NSObject& self, const mac::Value& tag) {
        static_cast<KZFlipView&>(self).setTag(tag.integerValue());
        return mac::Value();
    });
})

}  // namespace kz
