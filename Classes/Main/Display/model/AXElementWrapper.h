#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationServices/AXUIElement.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace zorvo {

// Typed reads of one Accessibility element (an application or a window of another process), and
// the search for an enabled menu item by its key equivalent. Every failure of Accessibility (no
// trust, the process gone, an unsupported attribute, no value, a value of the wrong kind) reads as
// absent, false or a zero size; nothing is reported or logged. Nothing is cached.
class AXElementWrapper : public mac::NSObject {
    MAC_OBJECT(AXElementWrapper)
public:
    // The element is required: there is no wrapper without one.
    static std::shared_ptr<AXElementWrapper> make(mac::AXUIElementRef element);

    const mac::AXUIElementRef& element() const { return element_; }

    // "AXSize" of the element; (0, 0) when it cannot be read as a size.
    virtual mac::CGSize size();
    // The same, absent when it cannot be read: for those that keep what they read and must not keep
    // a failure as a value.
    std::optional<mac::CGSize> sizeValue();
    // "AXPosition" of the element (its top-left corner in window-server coordinates); absent when it
    // cannot be read as a point.
    std::optional<mac::CGPoint> positionValue();
    // The attribute of `element`, or of this wrapper's element when none is given.
    virtual std::optional<std::string> stringValue(const std::string& attribute, const mac::AXUIElementRef& element = nullptr);
    virtual bool boolValue(const std::string& attribute, const mac::AXUIElementRef& element = nullptr);
    virtual std::optional<std::vector<mac::AXUIElementRef>> elementsValue(const std::string& attribute,
                                                                          const mac::AXUIElementRef& element = nullptr);
    // The first enabled item of the menu bar's menus (not their submenus) whose command character
    // equals `cmdChar` exactly and whose modifier code equals `modifiers` (an item without a code
    // counts as 0, Command alone). Empty when there is none.
    virtual mac::AXUIElementRef findMenuItem(std::int64_t modifiers, const std::string& cmdChar);

    std::string description() const override;

protected:
    explicit AXElementWrapper(mac::AXUIElementRef element) : element_(std::move(element)) {}

private:
    const mac::AXUIElementRef& target(const mac::AXUIElementRef& element) const { return element ? element : element_; }

    const mac::AXUIElementRef element_;
};

}  // namespace zorvo
