#pragma once

#include <functional>
#include <memory>

#include "AppKit/NSControl.h"

namespace kz {

using ControlClickedHandler = std::function<void(const std::shared_ptr<mac::NSControl>&)>;

// A click closure in place of target and action: setting one (or none) makes the control its own
// target with the action "controlClicked", which calls the closure when there is one.
void setClickedHandler(const std::shared_ptr<mac::NSControl>& control, ControlClickedHandler handler);
ControlClickedHandler clickedHandler(const std::shared_ptr<mac::NSControl>& control);

// A control that ignores mouse events is skipped, with its subviews, when AppKit looks for the view
// under the pointer (NSControl's "hitTest:" answers none), so the click reaches what lies behind.
// Also the object-runtime property "ignoresMouseEvents" / "setIgnoresMouseEvents:".
// The category's runtime names (these two and "controlClicked") are in NSControl's method table
// from the start of the process.
void setIgnoresMouseEvents(const std::shared_ptr<mac::NSControl>& control, bool ignores);
bool ignoresMouseEvents(const mac::NSControl& control);

}  // namespace kz
