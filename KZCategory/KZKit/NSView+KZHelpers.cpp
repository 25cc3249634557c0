#include "KZKit/NSView+KZHelpers.h"

#include "AppKit/NSImageRep.h"
#include "AppKit/NSWindow.h"

namespace kz {

namespace {
const char kClickKey = 0;
const char kPanKey = 0;
const char kPressKey = 0;

std::optional<mac::CGColor> cg(const mac::NSColorRef& color) { return color ? std::optional<mac::CGColor>(color->cgColor()) : std::nullopt; }

// The category's action methods on NSView: each calls the view's closure of its kind.
template <class Recognizer, class Handler>
void addAction(const char* selector, const char& key) {
    mac::ObjCClass& cls = mac::NSView::classObject();
    if (cls.respondsTo(selector)) return;
    cls.addMethod(selector, [&key](mac::NSObject& self, const mac::Value& argument) {
        auto& view = static_cast<mac::NSView&>(self);
        if (auto handler = view.associated<Handler>(&key); handler && *handler)
            (*handler)(std::static_pointer_cast<mac::NSView>(view.shared_from_this()), argument.objectAs<Recognizer>());
        return mac::Value();
    });
}

template <class Recognizer, class Handler>
void addGesture(const ViewRef& view, Handler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate, const char* selector,
                const char& key) {
    if (!view) return;
    addAction<Recognizer, Handler>(selector, key);
    auto recognizer = Recognizer::make(view, selector);
    if (delegate) recognizer->setDelegate(delegate);
    view->addGestureRecognizer(recognizer);
    view->setAssociatedObject(&key, std::move(handler));
}
}  // namespace

mac::NSColorRef bgColor(const ViewRef& view) {
    auto layer = view ? view->layer() : nullptr;
    if (!layer || !layer->backgroundColor()) return nullptr;
    return mac::NSColor::colorWithCGColor(*layer->backgroundColor());
}

void setBgColor(const ViewRef& view, const mac::NSColorRef& color) {
    if (!view) return;
    if (color) {
        view->setWantsLayer(true);
        view->layer()->setBackgroundColor(color->cgColor());
    } else {
        view->setWantsLayer(false);
        if (auto layer = view->layer()) layer->setBackgroundColor(std::nullopt);
    }
}

void setBorder(const ViewRef& view, const mac::NSColorRef& color, mac::CGFloat width) {
    if (!view) return;
    view->setWantsLayer(true);
    view->layer()->setBorderColor(cg(color));
    view->layer()->setBorderWidth(width);
}

void setBorderColor(const ViewRef& view, const mac::NSColorRef& color) {
    if (!view) return;
    view->setWantsLayer(true);
    view->layer()->setBorderColor(cg(color));
}

void setBorderWidth(const ViewRef& view, mac::CGFloat width) {
    if (!view) return;
    view->setWantsLayer(true);
    view->layer()->setBorderWidth(width);
}

void setCornerRadius(const ViewRef& view, mac::CGFloat radius) {
    if (!view) return;
    view->setClipsToBounds(true);
    view->setWantsLayer(true);
    view->layer()->setMasksToBounds(true);
    view->layer()->setCornerRadius(radius);
}

void setCornerRadius(const ViewRef& view, mac::CGFloat radius, unsigned maskedCorners) {
    if (!view) return;
    view->setClipsToBounds(true);
    view->setWantsLayer(true);
    view->layer()->setMasksToBounds(true);
    view->layer()->setMaskedCorners(maskedCorners);
    view->layer()->setCornerRadius(radius);
}

void setBorder(const ViewRef& view, const mac::NSColorRef& color, mac::CGFloat width, mac::CGFloat cornerRadius) {
    setBorder(view, color, width);
    setCornerRadius(view, cornerRadius);
}

void removeAllSubviews(const ViewRef& view) {
    if (!view) return;
    for (const auto& sub : std::vector<ViewRef>(view->subviews())) sub->removeFromSuperview();
}

void removeSubviews(const ViewRef& view, const mac::ObjCClass* cls) {
    if (!view || !cls) return;
    for (const auto& sub : std::vector<ViewRef>(view->subviews()))
        if (sub->isKindOfClass(*cls)) sub->removeFromSuperview();
}

void addSubviews(const ViewRef& view, const std::vector<ViewRef>& subviews) {
    if (!view) return;
    for (const auto& sub : subviews) view->addSubview(sub);
}

std::shared_ptr<mac::NSTrackingArea> addMouseTrackingArea(const ViewRef& view, const mac::CGRect& rect, const std::shared_ptr<mac::NSResponder>& owner) {
    if (!view) return nullptr;
    auto area = mac::NSTrackingArea::make(rect, mac::NSTrackingMouseEnteredAndExited | mac::NSTrackingActiveAlways, owner);
    view->addTrackingArea(area);
    return area;
}

std::shared_ptr<mac::NSTrackingArea> addMouseTracking(const ViewRef& view) {
    return view ? addMouseTrackingArea(view, view->bounds(), view) : nullptr;
}

void removeAllTrackingAreas(const ViewRef& view) {
    if (!view) return;
    for (const auto& area : std::vector<std::shared_ptr<mac::NSTrackingArea>>(view->trackingAreas())) view->removeTrackingArea(area);
}

mac::NSImageRef thumbImage(const ViewRef& view) {
    if (!view) return nullptr;
    auto rep = view->bitmapImageRepForCachingDisplayInRect(view->bounds());
    if (!rep) return nullptr;
    view->cacheDisplayInRect(view->bounds(), rep);
    auto image = mac::NSImage::make(view->bounds().size);
    image->addRepresentation(rep);
    return image;
}

std::shared_ptr<mac::NSViewController> vc(const ViewRef& view) {
    auto window = view ? view->window() : nullptr;
    return window ? window->contentViewController() : nullptr;
}

std::shared_ptr<mac::NSWindowController> wc(const ViewRef& view) {
    auto window = view ? view->window() : nullptr;
    return window ? window->windowController() : nullptr;
}

std::shared_ptr<mac::NSScreen> screen(const ViewRef& view) {
    auto window = view ? view->window() : nullptr;
    return window ? window->screen() : nullptr;
}

void addClickGesture(const ViewRef& view, ClickHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate) {
    addGesture<mac::NSClickGestureRecognizer>(view, std::move(handler), delegate, "clickHandler:", kClickKey);
}

void addPanGesture(const ViewRef& view, PanHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate) {
    addGesture<mac::NSPanGestureRecognizer>(view, std::move(handler), delegate, "panHandler:", kPanKey);
}

void addPressGesture(const ViewRef& view, PressHandler handler, const std::shared_ptr<mac::NSGestureRecognizerDelegate>& delegate) {
    addGesture<mac::NSPressGestureRecognizer>(view, std::move(handler), delegate, "pressHandler:", kPressKey);
}

}  // namespace kz
