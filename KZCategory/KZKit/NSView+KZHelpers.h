#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "AppKit/NSColor.h"
#include "AppKit/NSGestureRecognizer.h"
#include "AppKit/NSImage.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSTrackingArea.h"
#include "AppKit/NSView.h"
#include "AppKit/NSViewController.h"
#include "AppKit/NSWindowController.h"
#include "QuartzCore/CALayer.h"

namespace kz {

using ViewRef = std::shared_ptr<mac::NSView>;

// Layer colour and styling; each that needs a layer turns layer backing on first.
mac::NSColorRef bgColor(const ViewRef& view);
// A colour turns the layer on and sets its background; none turns layer backing off (which drops
// the layer's styling) and clears the background of a layer that remains.
void setBgColor(const ViewRef& view, const mac::NSColorRef& color);
void setBorder(const ViewRef& view, const mac::NSColorRef& color, mac::CGFloat width);
void setBorderColor(const ViewRef& view, const mac::NSColorRef& color);
void setBorderWidth(const ViewRef& view, mac::CGFloat width);
void setCornerRadius(const ViewRef& view, mac::CGFloat radius);
void setCornerRadius(const ViewRef& view, mac::CGFloat radius, unsigned maskedCorners);
void setBorder(const ViewRef& view, const mac::NSColorRef& color, mac::CGFloat width, mac::CGFloat cornerRadius);
// A new view of the class (plain initialiser) with a layer of that background. (NSView.view(withColor:))
template <class V>
std::shared_ptr<V> viewWithColor(const mac::NSColorRef& color) {
    auto view = V::make();
    view->setWantsLayer(true);
    view->layer()->setBackgroundColor(color ? std::optional<mac::CGColor>(color->cgColor()) : std::nullopt);
    return view;
}

// Subviews.
void removeAllSubviews(const ViewRef& view);
// Every subview that is of the class or a subclass; none without a class.
void removeSubviews(const ViewRef& view, const mac::ObjCClass* cls);
void addSubviews(const ViewRef& view, const std::vector<ViewRef>& subviews);

// Pointer tracking: areas with options 0x81 (entered and exited, always active), no user info.
// The rectangle is fixed when the area is made.
std::shared_ptr<mac::NSTrackingArea> addMouseTrackingArea(const ViewRef& view, const mac::CGRect& rect, const std::shared_ptr<mac::NSResponder>& owner);
std::shared_ptr<mac::NSTrackingArea> addMouseTracking(const ViewRef& view);
void removeAllTrackingAreas(const ViewRef& view);

// A picture of the view's bounds; none when no representation can be made.
mac::NSImageRef thumbImage(const ViewRef& view);
// The view's window's content view controller, window controller and screen; none without a window.
std::shared_ptr<mac::NSViewController> vc(const ViewRef& view);
std::shared_ptr<mac::NSWindowController> wc(const ViewRef& view);
std::shared_ptr<mac::NSScreen> screen(const ViewRef& view);

// Gestures that call closures: each adds a recogniser (target the view, actions "clickHandler:",
// "panHandler:", "pressHandler:") and makes the closure the view's one for that kind, so every
// recogniser of the kind calls the newest closure.
using ClickHandler = std::function<void(const ViewRef&, const std::shared_ptr<mac::NSClickGestureRecognizer>&)>;
using PanHandler = std::function<void(const ViewRef&, const std::shared_ptr<mac::NSPanGestureRecognizer>&)>;
using PressHandler = std::function<void(const ViewRef&, const std::shared_ptr<mac::NSPressGestureRecognizer>&)>;
void addClickGesture(const ViewRef& view, ClickHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate = nullptr);
void addPanGesture(const ViewRef& view, PanHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate = nullptr);
void addPressGesture(const ViewRef& view, PressHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate = nullptr);

}  // namespace kz
