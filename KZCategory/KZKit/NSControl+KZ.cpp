#include "KZKit/NSControl+KZ.h"

namespace kz {

namespace {
const char kClickedKey = 0;
const char kIgnoresKey = 0;

// The category's methods in NSControl's method table.
void installControlCategory() {
    mac::ObjCClass& control = mac::NSControl::classObject();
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

// As a category's methods join their class when its image loads: every control answers the
// category's names from the start, also to a runtime "set" before any closure was given.
[[maybe_unused]] const bool kControlCategoryInstalled = (installControlCategory(), true);
}  // namespace

void setClickedHandler(const std::shared_ptr<mac::NSControl>& control, ControlClickedHandler handler) {
    if (!control) return;
    control->setAssociatedObject(&kClickedKey, handler ? std::any(std::move(handler)) : std::any());
    control->setTarget(control);
    control->setAction("controlClicked");
}

ControlClickedHandler clickedHandler(const std::shared_ptr<mac::NSControl>& control) {
    return control ? control->associated<ControlClickedHandler>(&kClickedKey).value_or(ControlClickedHandler()) : ControlClickedHandler();
}

void setIgnoresMouseEvents(const std::shared_ptr<mac::NSControl>& control, bool ignores) {
    if (!control) return;
    // Kept boxed as a number; false clears the entry.
    control->setAssociatedObject(&kIgnoresKey, ignores ? std::any(mac::Value(true)) : std::any());
}

bool ignoresMouseEvents(const mac::NSControl& control) {
    auto value = const_cast<mac::NSControl&>(control).associated<mac::Value>(&kIgnoresKey);
    return value && value->isBool() && value->boolValue();
}

}  // namespace kz
