/*
 * Reads Accessibility attributes of one element through a single copy helper that turns any error
 * into an absent value, so each typed getter only checks the value's kind. A getter given another
 * element reads that one instead. findMenuItem uses the same getters to walk the menu bar, its
 * items, their menus and each menu's items.
 */
#include "Main/Display/model/AXElementWrapper.h"

#include "ApplicationServices/AXConstants.h"
#include "ApplicationServices/AXValue.h"

namespace zorvo {

MAC_OBJECT_IMPL(AXElementWrapper, mac::NSObject)

namespace {
// The attribute's value, or the absent value when the call fails in any way.
mac::Value copy(const mac::AXUIElementRef& element, const std::string& attribute) {
    mac::Value value;
    if (mac::AXUIElementCopyAttributeValue(element, attribute, &value) != mac::kAXErrorSuccess) return {};
    return value;
}
}  // namespace

std::shared_ptr<AXElementWrapper> AXElementWrapper::make(mac::AXUIElementRef element) {
    // A null element yields no wrapper, so every wrapper's element_ is set.
    if (!element) return nullptr;
    return alloc<AXElementWrapper>(std::move(element));
}

mac::CGSize AXElementWrapper::size() { return sizeValue().value_or(mac::CGSize{}); }

std::optional<mac::CGSize> AXElementWrapper::sizeValue() {
    mac::CGSize size;
    // A value of another AXValue type makes AXValueGetValue fail, which reads as absent.
    if (!mac::AXValueGetValue(copy(element_, mac::kAXSizeAttribute).objectAs<mac::AXValue>(), mac::kAXValueCGSizeType, &size)) return std::nullopt;
    return size;
}

std::optional<mac::CGPoint> AXElementWrapper::positionValue() {
    mac::CGPoint point;
    if (!mac::AXValueGetValue(copy(element_, mac::kAXPositionAttribute).objectAs<mac::AXValue>(), mac::kAXValueCGPointType, &point))
        return std::nullopt;
    return point;
}

std::optional<std::string> AXElementWrapper::stringValue(const std::string& attribute, const mac::AXUIElementRef& element) {
    return copy(target(element), attribute).stringValue();
}

bool AXElementWrapper::boolValue(const std::string& attribute, const mac::AXUIElementRef& element) {
    mac::Value value = copy(target(element), attribute);
    // A value that is not a boolean, a number for instance, reads as false rather than being
    // converted.
    return value.isBool() && value.boolValue();
}

std::optional<std::vector<mac::AXUIElementRef>> AXElementWrapper::elementsValue(const std::string& attribute,
                                                                                const mac::AXUIElementRef& element) {
    auto list = copy(target(element), attribute).arrayValue();
    if (!list) return std::nullopt;
    std::vector<mac::AXUIElementRef> elements;
    for (const auto& item : *list) {
        auto e = item.objectAs<mac::AXUIElement>();
        if (!e) return std::nullopt;  // a list of something else is not a list of elements
        elements.push_back(std::move(e));
    }
    return elements;
}

mac::AXUIElementRef AXElementWrapper::findMenuItem(std::int64_t modifiers, const std::string& cmdChar) {
    // The menu bar's children are its bar items, each bar item's children are its menus, and each
    // menu's children are the entries searched.
    auto menuBar = copy(element_, mac::kAXMenuBarAttribute).objectAs<mac::AXUIElement>();
    if (!menuBar) return nullptr;
    auto barItems = elementsValue(mac::kAXChildrenAttribute, menuBar);
    if (!barItems) return nullptr;
    for (const auto& barItem : *barItems) {
        auto menus = elementsValue(mac::kAXChildrenAttribute, barItem);
        if (!menus) continue;
        for (const auto& menu : *menus) {
            auto items = elementsValue(mac::kAXChildrenAttribute, menu);
            if (!items) continue;
            for (const auto& item : *items) {
                auto character = copy(item, mac::kAXMenuItemCmdCharAttribute).stringValue();
                // Items with no command character are skipped before their enabled flag is read.
                if (!character) continue;
                // No code, or one that is not a whole number, counts as Command alone.
                std::int64_t itemModifiers = copy(item, mac::kAXMenuItemCmdModifiersAttribute).exactly<std::int64_t>().value_or(0);
                // A disabled item is passed over even when its key matches, so a later enabled
                // match can still be found.
                if (!boolValue(mac::kAXEnabledAttribute, item)) continue;
                // Both must match exactly: "q" with modifiers 0 matches neither "Q" nor an item
                // whose code is 1.
                if (itemModifiers == modifiers && *character == cmdChar) return item;
            }
        }
    }
    return nullptr;
}

std::string AXElementWrapper::description() const { return "<AXElementWrapper " + element_->description() + ">"; }

}  // namespace zorvo
