#pragma once

#include <string>

#include "ApplicationServices/AXError.h"
#include "ApplicationServices/AXUIElement.h"
#include "Sim/AccessibilityServer.h"

namespace mac::ax {

// The checks every call makes before the element itself is asked (trust, the application, the
// element, injected failures), as one error; kAXErrorSuccess when the call may go on.
AXError checkCall(const AXUIElementRef& element, const std::string& name, sim::AXFault::Call call);

}  // namespace mac::ax
