#pragma once

#include <cstdint>

namespace mac {

// What every Accessibility call answers, with macOS's values.
enum AXError : std::int32_t {
    kAXErrorSuccess = 0,
    kAXErrorFailure = -25200,
    kAXErrorIllegalArgument = -25201,
    kAXErrorInvalidUIElement = -25202,  // the element is gone (a closed window, a menu that changed)
    kAXErrorInvalidUIElementObserver = -25203,
    kAXErrorCannotComplete = -25204,  // the application quit, or did not answer within the messaging timeout
    kAXErrorAttributeUnsupported = -25205,
    kAXErrorActionUnsupported = -25206,
    kAXErrorNotificationUnsupported = -25207,
    kAXErrorNotImplemented = -25208,
    kAXErrorNotificationAlreadyRegistered = -25209,
    kAXErrorNotificationNotRegistered = -25210,
    kAXErrorAPIDisabled = -25211,  // this process is not trusted with Accessibility
    kAXErrorNoValue = -25212,
    kAXErrorParameterizedAttributeUnsupported = -25213,
    kAXErrorNotEnoughPrecision = -25214,
};

}  // namespace mac
