#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationServices/AXConstants.h"
#include "ApplicationServices/AXError.h"
#include "ApplicationServices/AXValue.h"
#include "ObjC/NSObject.h"
#include "ObjC/Value.h"

namespace mac {

// One element of another application's interface as Accessibility shows it: the application, one
// of its windows, a title-bar button of a window, or a part of its menus. An element is a reference,
// not a copy: every call asks the machine afresh, so an element of a window that has closed answers
// kAXErrorInvalidUIElement, one of an application that quit kAXErrorCannotComplete. Two elements for
// the same thing are equal (isEqual) without being the same object.
//
// Attribute values travel as mac::Value: texts, truth values, integers, AXValue objects (points,
// sizes), AXUIElement objects and lists of them.
//
// Every call checks, in this order: this process's trust (kAXErrorAPIDisabled), the application
// (quit: kAXErrorCannotComplete; hung: kAXErrorCannotComplete once the messaging timeout has passed,
// which moves virtual time on), the element (kAXErrorInvalidUIElement), the failures injected into
// the machine (Sim/AccessibilityServer.h), then the attribute or action itself
// (kAXErrorAttributeUnsupported, kAXErrorActionUnsupported, kAXErrorNoValue, kAXErrorIllegalArgument
// for a value of the wrong kind).
class AXUIElement : public NSObject {
    MAC_OBJECT(AXUIElement)
public:
    enum class Kind { application, window, closeButton, minimizeButton, fullScreenButton, menuBar, menuBarItem, menu, menuItem };

    // `window` is the window-server number of a window or of the window a button belongs to.
    // `menuPath` leads from the menu bar: {i} is the i-th menu-bar item (and, as a menu, its menu),
    // {i, j} the j-th item of that menu (and, as a menu, its submenu), and so on.
    static std::shared_ptr<AXUIElement> make(Kind kind, std::int32_t pid, std::uint32_t window = 0, std::vector<std::size_t> menuPath = {});

    Kind kind() const { return kind_; }
    std::int32_t pid() const { return pid_; }
    std::uint32_t windowNumber() const { return window_; }
    const std::vector<std::size_t>& menuPath() const { return menuPath_; }
    // The role name ("AXWindow", "AXButton", ...).
    std::string role() const;
    bool isWindowPart() const { return kind_ == Kind::window || isButton(); }
    bool isButton() const { return kind_ == Kind::closeButton || kind_ == Kind::minimizeButton || kind_ == Kind::fullScreenButton; }

    std::string description() const override;
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;

private:
    AXUIElement(Kind kind, std::int32_t pid, std::uint32_t window, std::vector<std::size_t> menuPath)
        : kind_(kind), pid_(pid), window_(window), menuPath_(std::move(menuPath)) {}

    Kind kind_;
    std::int32_t pid_;
    std::uint32_t window_;
    std::vector<std::size_t> menuPath_;
};

using AXUIElementRef = std::shared_ptr<AXUIElement>;

// The element of the application with this process identifier (made even when none runs; calls on
// it then fail).
AXUIElementRef AXUIElementCreateApplication(std::int32_t pid);

// kAXErrorIllegalArgument for an empty element or a null out-pointer, in every call below.
AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& attribute, Value* value);
AXError AXUIElementCopyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names);
AXError AXUIElementIsAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable);
// Settable: a window's "AXPosition", "AXSize" (AXValue), "AXMinimized", "AXFullScreen", "AXMain"
// (truth values); an application's "AXHidden" and "AXFrontmost". Minimising and full screen answer
// at once and complete after the machine's animation delay (Sim/AccessibilityServer.h).
AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute, const Value& value);
AXError AXUIElementCopyActionNames(const AXUIElementRef& element, std::vector<std::string>* names);
// "AXRaise" on a window: in front of its application's windows, focused and main; a minimised
// window stays minimised. "AXPress" on a title-bar button or an enabled menu item; a menu item's
// window command acts on the application's focused window at the moment of the press.
AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action);
// Needs no trust and no answer from the application.
AXError AXUIElementGetPid(const AXUIElementRef& element, std::int32_t* pid);
// The window-server number of a window element (the private call macOS offers under a leading
// underscore); kAXErrorIllegalArgument for an element that is no window.
AXError AXUIElementGetWindow(const AXUIElementRef& element, std::uint32_t* windowNumber);
// How long a call waits for an application that does not answer; 0 restores the machine's default.
// Set on an application element it applies to that application, otherwise to every one.
AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds);

}  // namespace mac
