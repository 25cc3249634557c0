#include "KZKit/NSControl+KZ.h"

namespace kz {

namespace {
const char kClickedKey = 0;
const char kIgnoresKey = 0;
}  // namespace

void installControlCategory() {
    mac::ObjCClass& control = mac::NSControl::classObject();
    if (control.respondsTo("controlClicked")) return;
    control.addMethod("controlClicked", [](mac::NSObject& self, const mac::Value&) {
        auto me = std::static_pointer_cast<mac::NSControl>(self.shared_from_this());
        if (auto handler = me->associated<ControlClickedHandler>(&kClickedKey); handler && *handler) (*handler)(me);
        return mac::Value();
    });
    control.addMethod("ignoresMouseEvents", [](mac::NSObject& self, const mac::Value&) {
        return mac::Value(ignoresMouseEvents(static_cast<mac::NSControl&>(self)));
    });
    control.addMethod("setIgnoresMouseEvents:", [](mac::NSObject& self, const mac::Value& value) {
        setIgnoresMouseEvents(std::static_pointer_cast<mac::NSControl>(self.shared_from_this()), value.boolValue());
        return mac::Value();
    });
    // Every control without a hitTest: of its own gets this one; the view search skips it.
    control.addMethod("hitTest:", [](mac::NSObject& self, const mac::Value& point) {
        if (ignoresMouseEvents(static_cast<mac::NSControl&>(self))) return mac::Value();
        return mac::NSView::classObject().methodFor("hitTest:")(self, point);
    });
}

void setClickedHandler(const std::shared_ptr<mac::NSControl>& control, ControlClickedHandler handler) {
    if (!control) return;
    installControlCategory();
    control->setAssociatedObject(&kClickedKey, handler ? std::any(std::move(handler)) : std::any());
    control->setTarget(control);
    control->setAction("controlClicked");
}

ControlClickedHandler clickedHandler(const std::shared_ptr<mac::NSControl>& control) {
    return control ? control->associated<ControlClickedHandler>(&kClickedKey).value_or(ControlClickedHandler()) : ControlClickedHandler();
}

void setIgnoresMouseEvents(const std::shared_ptr<mac::NSControl>& control, bool ignores) {
    if (!control) return;
    installControlCategory();
    // Kept boxed as a number; false clears the entry.
    control->setAssociatedObject(&kIgnoresKey, ignores ? std::any(mac::Value(true)) : std::any());
}

bool ignoresMouseEvents(const mac::NSControl& control) {
    auto value = const_cast<mac::NSControl&>(control).associated<mac::Value>(&kIgnoresKey);
    return value && value->isBool() && value->boolValue();
}

}  // namespace kz
