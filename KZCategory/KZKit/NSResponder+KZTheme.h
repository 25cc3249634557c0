#pragma once

#include <functional>
#include <memory>

#include "AppKit/NSResponder.h"
#include "AppKit/NSView.h"

namespace kz {

// Closures that hear light/dark changes. Each takes the responder (or view) and whether it is dark.
using ThemeHandler = std::function<void(const std::shared_ptr<mac::NSResponder>&, bool isDark)>;
using ViewThemeHandler = std::function<void(const std::shared_ptr<mac::NSView>&, bool isDark)>;

// The system setting ("AppleInterfaceThemeChangedNotification" on the distributed centre): the
// closure gets whether the global domain's "AppleInterfaceStyle" is "dark". Setting keeps one
// observer per responder and does not call the closure; none removes closure and observer.
void setSystemThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder, ThemeHandler handler);
ThemeHandler systemThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder);
// The application's effective appearance (key-value observing of the application object).
void setAppThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder, ThemeHandler handler);
ThemeHandler appThemeChangedHandler(const std::shared_ptr<mac::NSResponder>& responder);

// Whether the view's effective appearance best matches dark aqua (among aqua and dark aqua).
bool isDark(const std::shared_ptr<mac::NSView>& view);
// The view's own appearance changes: setting calls the closure at once, and installs (once per
// process) the exchange of NSView's viewDidChangeEffectiveAppearance that calls it afterwards.
void setThemeChangedHandler(const std::shared_ptr<mac::NSView>& view, ViewThemeHandler handler);
ViewThemeHandler themeChangedHandler(const std::shared_ptr<mac::NSView>& view);

}  // namespace kz
