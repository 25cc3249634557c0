#include "KZKit/NSView+KZSmoothCorner.h"

#include <deque>

#include "Foundation/ProcessInfo.h"
#include "NSViewCornerBezierPath.h"

namespace kz {

namespace {
// Side-table keys: their addresses are the keys.
const char kRadiiKey = 0;
const char kMaskKey = 0;
const char kBorderKey = 0;

// Tried once per process, whatever came of it.
bool exchangeTried = false;

void installExchange() {
    if (exchangeTried) return;
    mac::ObjCClass& view = mac::NSView::classObject();
    struct Pair {
        const char* original;
        const char* replacement;
    };
    for (const Pair& p : {Pair{"setFrameSize:", "smoothCorner_setFrameSize:"}, Pair{"layout", "smoothCorner_layout"},
                          Pair{"viewWillDraw", "smoothCorner_viewWillDraw"}}) {
        std::string replacement = p.replacement;
        if (!view.respondsTo(replacement)) {
            // After the exchange the replacement's own selector leads to NSView's implementation.
            view.addMethod(replacement, [replacement](mac::NSObject& self, const mac::Value& argument) {
                mac::Value result = self.performSelector(replacement, argument);
                updateSmoothCorner(static_cast<mac::NSView&>(self));
                return result;
            });
        }
        if (view.respondsTo(p.original)) view.exchangeImplementations(p.original, replacement);
    }
    exchangeTried = true;
}

// The outline of one size and set of radii is made once and shared: a panel's cells all have one.
mac::CGPath outline(const mac::CGRect& bounds, const NSViewMaskCorner& radii) {
    struct Made {
        mac::CGRect bounds;
        NSViewMaskCorner radii;
        bool sonoma;
        mac::CGPath path;
    };
    static std::deque<Made> made;
    constexpr std::size_t kKept = 32;
    bool sonoma = mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({14, 0, 0});
    for (const auto& m : made)
        if (m.bounds == bounds && m.radii == radii && m.sonoma == sonoma) return m.path;
    auto path = NSViewCornerBezierPath::make(bounds, radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft);
    if (made.size() >= kKept) made.pop_front();
    made.push_back({bounds, radii, sonoma, sonoma ? path->cgPath() : path->getCGPath()});
    return made.back().path;
}

template <class T>
std::optional<T> stored(const mac::NSView& view, const char& key) {
    return const_cast<mac::NSView&>(view).associated<T>(&key);
}
}  // namespace

std::optional<NSViewMaskCorner> smoothCornerRadii(const mac::NSView& view) {
    return stored<NSViewMaskCorner>(view, kRadiiKey);
}

std::shared_ptr<mac::CAShapeLayer> smoothCornerMaskLayer(const mac::NSView& view) {
    return stored<std::shared_ptr<mac::CAShapeLayer>>(view, kMaskKey).value_or(nullptr);
}

std::shared_ptr<mac::CAShapeLayer> smoothCornerBorderLayer(const mac::NSView& view) {
    return stored<std::shared_ptr<mac::CAShapeLayer>>(view, kBorderKey).value_or(nullptr);
}

void setSmoothCorner(const std::shared_ptr<mac::NSView>& view, mac::CGFloat radius) { setSmoothCorner(view, radius, radius, radius, radius); }

void setSmoothCorner(const std::shared_ptr<mac::NSView>& view, mac::CGFloat topLeft, mac::CGFloat topRight, mac::CGFloat bottomRight,
                     mac::CGFloat bottomLeft) {
    if (!view) return;
    if (topLeft > 0 || topRight > 0 || bottomRight > 0 || bottomLeft > 0) {
        installExchange();
        view->setWantsLayer(true);
        view->setAssociatedObject(&kRadiiKey, NSViewMaskCorner{topLeft, topRight, bottomRight, bottomLeft});
        if (!smoothCornerMaskLayer(*view)) view->setAssociatedObject(&kMaskKey, mac::CAShapeLayer::make());
    } else {
        view->setAssociatedObject(&kRadiiKey, {});
        view->setAssociatedObject(&kMaskKey, {});
        if (auto layer = view->layer()) layer->setMask(nullptr);
    }
    view->setNeedsLayout(true);
}

void setSmoothCornerBorder(const std::shared_ptr<mac::NSView>& view, const mac::NSColorRef& color, mac::CGFloat width) {
    if (!view) return;
    if (width > 0) {
        installExchange();
        view->setWantsLayer(true);
        auto border = smoothCornerBorderLayer(*view);
        bool made = !border;
        if (made) {
            border = mac::CAShapeLayer::make();
            view->setAssociatedObject(&kBorderKey, border);
        }
        // The mask cuts away the outer half of the stroke: what shows is `width` wide.
        border->setLineWidth(2 * width);
        border->setStrokeColor(color ? std::optional<mac::CGColor>(color->cgColor()) : std::nullopt);
        // A border already made restyles in place (a selection moving over a panel of cells restyles
        // them without laying them out again); a new one gets its outline at the next layout.
        if (!made) return;
    } else {
        if (auto border = smoothCornerBorderLayer(*view)) border->removeFromSuperlayer();
        view->setAssociatedObject(&kBorderKey, {});
    }
    view->setNeedsLayout(true);
}

void updateSmoothCorner(mac::NSView& view) {
    auto layer = view.layer();
    auto mask = smoothCornerMaskLayer(view);
    auto radii = smoothCornerRadii(view);
    if (!layer || !mask || !radii) return;
    mask->setFrame(layer->bounds());
    mask->setPath(outline(mask->bounds(), *radii));
    layer->setMask(mask);
    if (auto border = smoothCornerBorderLayer(view)) {
        border->setFrame(layer->bounds());
        border->setFillColor(mac::CGColor::clear());
        border->setPath(mask->path());
        if (border->superlayer() != layer) layer->insertSublayer(border, 0);
    }
}

}  // namespace kz
