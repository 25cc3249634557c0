/*
 * Shows a transient heads-up window centred over a host window, which is the given one or else the
 * key window, with a wrapped text label and an optional icon, spinner, progress ring or custom
 * view. Each shown HUD sits in a chain: the covered window owns a nearly transparent overlay of
 * its own size, and the overlay owns the HUD; layout, dragging and dismissal all walk that parent
 * chain. Class operations build the chain and return the HUD. Instance operations swap its content
 * and text, lay it out again and may queue a delayed dismissal on the main queue.
 */
#include "KZHud/KZHud.h"

#include <algorithm>
#include <limits>

#include "AppKit/NSApplication.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSProgressIndicator.h"
#include "Dispatch/DispatchQueue.h"
#include "KZHud/KZHudProgressView.h"
#include "KZKit/KZResources.h"
#include "ObjC/SharedInstance.h"

namespace kz {

using namespace mac;

MAC_OBJECT_IMPL(KZHud, KZHudWindow)

namespace {
constexpr std::uint64_t kHudStyleMask = NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView;
constexpr NSWindowLevel kPopUpMenuLevel = 101;
// Caps the label's width; its height grows with the wrapped text, up to 100 lines.
constexpr CGFloat kLabelWidth = 260;
// Side of every status icon, spinner and progress ring, all of them square.
constexpr CGFloat kIconSide = 40;
constexpr CGFloat kMargin = 20;
const char* const kResourceBundle = "KZHud";

// An absent or negative value means the HUD stays until it is hidden; showLoading and showProgress
// pass -1. Zero still schedules a dismissal, with no delay.
bool hidesAfter(const std::optional<double>& hideAfter) { return hideAfter && *hideAfter >= 0; }
}  // namespace

// Read when a HUD is made (movable, text font) and when class operations show one (style), so
// changes reach only HUDs made or shown afterwards.
KZHudConfig& KZHud::config() {
    // Process-wide, and fresh on every launch of the machine.
    static const SharedInstance<KZHudConfig> instance([] { return std::make_shared<KZHudConfig>(); });
    return *instance.get();
}

std::shared_ptr<KZHud> KZHud::make() {
    auto hud = alloc<KZHud>();
    hud->hudView_ = KZHudContentView::make();
    hud->textLabel_ = makeTextLabel();
    hud->initWithContentRect(CGRectZero, kHudStyleMask);
    hud->setBackgroundColor(NSColor::clearColor());
    hud->setOpaque(false);
    hud->setLevel(kPopUpMenuLevel);
    // Lifetime follows the shared pointers, so close() in dismiss is not what frees the window.
    hud->setReleasedWhenClosed(false);
    hud->setTitlebarAppearsTransparent(true);
    hud->contentView()->addSubview(hud->hudView_);
    hud->hudView_->addSubview(hud->textLabel_);
    if (config().movable) {
        std::weak_ptr<KZHud> weak = hud;
        // The monitor holds the HUD weakly so it does not keep it alive, and it passes events on
        // untouched once the HUD is gone.
        hud->monitor_ = NSEvent::addLocalMonitorForEvents(NSEventMaskFromType(NSEventTypeLeftMouseDragged), [weak](const NSEventRef& event) {
            auto hud = weak.lock();
            return hud ? hud->moveWithDrag(event) : event;
        });
    }
    return hud;
}

KZHud::~KZHud() {
    if (monitor_) NSEvent::removeMonitor(monitor_);
}

std::shared_ptr<NSTextField> KZHud::makeTextLabel() {
    auto label = NSTextField::wrappingLabelWithString("");
    label->setFont(config().textFont ? config().textFont : NSFont::systemFontOfSize(16));
    label->setMaximumNumberOfLines(100);
    label->setTextColor(NSColor::whiteColor());
    label->setAlignment(NSTextAlignment::center);
    return label;
}

// --- style ---

void KZHud::setStyle(KZHudStyle style) {
    // Stores the resolved style, never auto_, so instance operations that build icons or rings
    // from style_ get a concrete style.
    style_ = resolvedStyle(style);
    hudView_->setStyle(style_);
    bool dark = style_ == KZHudStyle::dark;
    hudView_->visualEffectView()->setAppearance(NSAppearance::named(dark ? NSAppearanceNameVibrantDark : NSAppearanceNameVibrantLight));
    textLabel_->setTextColor(dark ? NSColor::whiteColor() : NSColor::blackColor());
}

KZHudStyle KZHud::resolvedStyle(KZHudStyle style) {
    if (style != KZHudStyle::auto_) return style;
    // The HUD contrasts with the application's appearance.
    auto match = NSApplication::shared()->effectiveAppearance()->bestMatchFromAppearancesWithNames({NSAppearanceNameDarkAqua, NSAppearanceNameAqua});
    // With a dark application appearance the match is DarkAqua and the HUD becomes light; any
    // other match, Aqua included, gives dark.
    return match == NSAppearanceNameDarkAqua ? KZHudStyle::light : KZHudStyle::dark;
}

// --- images and the spinner's tint ---

NSImageRef KZHud::bundleImage(const std::string& name) { return KitImage(kResourceBundle, name); }

void KZHud::applyStatusImage(const std::shared_ptr<NSImageView>& view, KZHudStyle style) {
    // Only the success and error tags pick an image; a view with any other tag is left without
    // one.
    if (!view) return;
    bool dark = resolvedStyle(style) == KZHudStyle::dark;
    if (view->tag() == kSuccessTag) view->setImage(bundleImage(dark ? "success_white@2x.png" : "success_black@2x.png"));
    if (view->tag() == kErrorTag) view->setImage(bundleImage(dark ? "error_white@2x.png" : "error_black@2x.png"));
}

std::shared_ptr<CIFilter> KZHud::spinnerTintFilter(KZHudStyle style) {
    // Converted to sRGB so that the red, green and blue components can be read from it.
    auto color = (resolvedStyle(style) == KZHudStyle::light ? NSColor::blackColor() : NSColor::whiteColor())->colorUsingSRGBColorSpace();
    auto filter = CIFilter::filterWithName(kCIColorClamp);
    // Without the filter the spinner simply stays untinted, because showLoading skips a null
    // result.
    if (!filter) return nullptr;
    filter->setDefaults();
    CGFloat r = color->redComponent(), g = color->greenComponent(), b = color->blueComponent();
    // Min and max pin the colour channels to the same values, so every pixel takes the tint colour
    // while alpha stays free between 0 and 1 and keeps the spinner's shape. Light style gives
    // black, dark gives white.
    filter->setValue(CIVector(r, g, b, 0), kCIInputMinComponentsKey);
    filter->setValue(CIVector(r, g, b, 1), kCIInputMaxComponentsKey);
    return filter;
}

std::shared_ptr<NSImageView> KZHud::statusView(std::int64_t tag, KZHudStyle style) {
    auto view = NSImageView::make(CGRect::make(0, 0, kIconSide, kIconSide));
    view->setTag(tag);
    applyStatusImage(view, style);
    return view;
}

// --- class operations ---

std::shared_ptr<KZHud> KZHud::showCustomView(const std::shared_ptr<NSView>& view, const std::string& text, const std::shared_ptr<NSWindow>& window,
                                             std::optional<double> hideAfter, Completion completion) {
    auto target = window ? window : NSWindow::keyWindow();
    if (!target) return make();  // never shown; the completion is dropped

    auto overlay = NSWindow::make(CGRectZero, NSWindowStyleMaskBorderless);
    overlay->setBackgroundColor(NSColor::colorWithWhite(0, 0.001));
    overlay->setOpaque(false);
    overlay->setLevel(kPopUpMenuLevel);
    // Given the covered window's frame so that layoutAndCenter centres the HUD over it.
    overlay->setFrame(target->frame(), true);
    overlay->setMovable(false);
    overlay->setReleasedWhenClosed(false);
    // As a child, the overlay moves with the covered window; dismiss detaches it again.
    target->addChildWindow(overlay, NSWindow::Ordering::above);

    auto hud = make();
    // The configured style, with auto_ resolved now against the application's current appearance.
    hud->setStyle(config().style);
    overlay->addChildWindow(hud, NSWindow::Ordering::above);
    hud->textLabel_->setStringValue(text);
    hud->setCompletionHandler(std::move(completion));
    if (view) {
        hud->customView_ = view;
        hud->hudView_->addSubview(view);
    }
    // Layout needs the overlay as the parent window, so it has to come after addChildWindow.
    hud->layoutAndCenter();
    hud->scheduleHide(hideAfter);
    return hud;
}

std::shared_ptr<KZHud> KZHud::showStatus(std::int64_t tag, const std::string& text, const std::shared_ptr<NSWindow>& window,
                                         std::optional<double> hideAfter, Completion completion) {
    // Passes config().style unresolved; statusView resolves auto_ itself.
    return showCustomView(statusView(tag, config().style), text, window, hideAfter, std::move(completion));
}

std::shared_ptr<KZHud> KZHud::showSuccess(const std::string& text, const std::shared_ptr<NSWindow>& window, std::optional<double> hideAfter,
                                          Completion completion) {
    return showStatus(kSuccessTag, text, window, hideAfter, std::move(completion));
}

std::shared_ptr<KZHud> KZHud::showError(const std::string& text, const std::shared_ptr<NSWindow>& window, std::optional<double> hideAfter,
                                        Completion completion) {
    return showStatus(kErrorTag, text, window, hideAfter, std::move(completion));
}

std::shared_ptr<KZHud> KZHud::showText(const std::string& text, const std::shared_ptr<NSWindow>& window, std::optional<double> hideAfter,
                                       Completion completion) {
    return showCustomView(nullptr, text, window, hideAfter, std::move(completion));
}

std::shared_ptr<KZHud> KZHud::showLoading(const std::string& text, const std::shared_ptr<NSWindow>& window) {
    auto spinner = NSProgressIndicator::make(CGRect::make(0, 0, kIconSide, kIconSide));
    spinner->setStyle(NSProgressIndicatorStyle::spinning);
    if (auto tint = spinnerTintFilter(config().style)) spinner->setContentFilters({tint});
    spinner->startAnimation();
    // With -1 and no completion, the spinner stays until hideHUD, hideHUDForWindow or hide is
    // called.
    return showCustomView(spinner, text, window, -1, {});
}

std::shared_ptr<KZHud> KZHud::showProgress(float progress, const std::optional<std::string>& text, const std::shared_ptr<NSWindow>& window) {
    auto ring = KZHudProgressView::make(CGRect::make(0, 0, kIconSide, kIconSide));
    ring->setStyle(resolvedStyle(config().style));
    ring->setNeedsDisplay(true);
    ring->setProgress(progress);
    // Without text, the label shows the ring's own progress text, which is read after setProgress
    // so that it reflects the new value.
    return showCustomView(ring, text.value_or(ring->progressText()), window, -1, {});
}

void KZHud::hideHUDForWindow(const std::shared_ptr<NSWindow>& window) {
    auto target = window ? window : NSWindow::keyWindow();
    if (!target) return;
    // A dismissal takes windows out of the list being walked: walk a copy.
    auto children = target->childWindows();
    for (const auto& child : children) {
        if (auto hud = std::dynamic_pointer_cast<KZHud>(child)) {
            hud->dismiss();
        } else {
            // HUDs are children of overlays, not of the covered window, so the walk recurses:
            // covered window, then overlay (recursed into), then HUD (dismissed). Deeper child
            // windows are searched the same way.
            hideHUDForWindow(child);
        }
    }
}

void KZHud::hideHUD(const std::shared_ptr<KZHud>& hud) {
    if (hud) hud->dismiss();
}

// --- instance operations ---

void KZHud::hide(std::optional<double> after, Completion completion) {
    // Replaces any earlier completion, even one that has not run yet, and lets the new one run.
    setCompletionHandler(std::move(completion));
    // An absent value or -1 dismisses at once; a value from zero up delays it, so 1.5 hides the
    // HUD after 1.5 seconds.
    if (hidesAfter(after)) {
        scheduleHide(after);
    } else {
        dismiss();
    }
}

void KZHud::showLoading(const std::string& text) {
    // Changes only the text; the current custom view stays in place, whatever it is.
    textLabel_->setStringValue(text);
    layoutAndCenter();
}

void KZHud::replaceCustomView(const std::shared_ptr<NSView>& view) {
    // Removed first so the HUD never shows two custom views. A null view leaves only the text, and
    // layoutAndCenter then uses the text-only layout.
    if (customView_) customView_->removeFromSuperview();
    customView_ = view;
    if (view) hudView_->addSubview(view);
}

void KZHud::showText(const std::string& text, std::optional<double> hideAfter, Completion completion) {
    replaceCustomView(nullptr);
    textLabel_->setStringValue(text);
    setCompletionHandler(std::move(completion));
    layoutAndCenter();
    scheduleHide(hideAfter);
}

void KZHud::showStatus(std::int64_t tag, const std::string& text, std::optional<double> hideAfter, Completion completion) {
    // Uses the HUD's own resolved style rather than the configuration, so a new icon matches the
    // HUD already on screen.
    replaceCustomView(statusView(tag, style_));
    textLabel_->setStringValue(text);
    setCompletionHandler(std::move(completion));
    layoutAndCenter();
    scheduleHide(hideAfter);
}

void KZHud::showSuccess(const std::string& text, std::optional<double> hideAfter, Completion completion) {
    showStatus(kSuccessTag, text, hideAfter, std::move(completion));
}

void KZHud::showError(const std::string& text, std::optional<double> hideAfter, Completion completion) {
    showStatus(kErrorTag, text, hideAfter, std::move(completion));
}

void KZHud::showProgress(float progress, const std::optional<std::string>& text) {
    // Reuses the ring when the current custom view is one, updating only its progress; any other
    // custom view is replaced by a new ring.
    auto ring = std::dynamic_pointer_cast<KZHudProgressView>(customView_);
    if (!ring) {
        ring = KZHudProgressView::make(CGRect::make(0, 0, kIconSide, kIconSide));
        ring->setStyle(resolvedStyle(style_));
        ring->setNeedsDisplay(true);
        ring->setProgress(progress);
        replaceCustomView(ring);
    } else {
        ring->setProgress(progress);
    }
    textLabel_->setStringValue(text.value_or(ring->progressText()));
    layoutAndCenter();
}

// --- layout, hiding, dragging ---

void KZHud::layoutAndCenter() {
    // With unlimited height, cellSizeForBounds gives the wrapped text's size at most kLabelWidth
    // wide. Empty text gets a zero size, so it adds no space and no extra margin.
    if (!textLabel_->stringValue().empty()) {
        CGRect room = CGRect::make(0, 0, kLabelWidth, std::numeric_limits<CGFloat>::max());
        textLabel_->setFrameSize(textLabel_->cell()->cellSizeForBounds(room));
    } else {
        textLabel_->setFrameSize(CGSize{});
    }
    auto overlay = parentWindow();
    // A HUD without an overlay, such as one made when no target window existed, keeps its label
    // sized but is never placed.
    if (!overlay) return;
    CGSize t = textLabel_->frame().size;
    CGFloat width, height;
    if (customView_) {
        CGSize c = customView_->frame().size;
        // Example: text 100x20 with a 40x40 icon gives height 20+20+40+40=120 and width
        // max(140,120)=140. The icon then sits at (50,20) and the label at (20,80).
        height = (t.height > 0 ? t.height + kMargin : 0) + c.height + 2 * kMargin;
        // Never narrower than it is tall, so short content gives a square.
        width = std::max(std::max(t.width, c.width) + 2 * kMargin, height);
        customView_->setFrameOrigin({(width - c.width) / 2, kMargin});
        textLabel_->setFrameOrigin({(width - t.width) / 2, c.height + 2 * kMargin});
    } else {
        height = t.height + 2 * kMargin;
        // With empty text this comes to 40 by 40.
        width = std::max(t.width + 2 * kMargin, height);
        textLabel_->setFrameOrigin({kMargin, kMargin});
    }
    hudView_->setFrameSize({width, height});
    CGRect p = overlay->frame();
    // Example: an overlay at (100,100) sized 800x600 and a 140x120 HUD give the origin (430,340).
    setFrame(CGRect::make(p.origin.x + (p.size.width - width) / 2, p.origin.y + (p.size.height - height) / 2, width, height), true);
    hudView_->setFrameOrigin({0, 0});
}

void KZHud::scheduleHide(std::optional<double> hideAfter) {
    if (!hidesAfter(hideAfter)) return;
    // The block holds a strong reference, so the HUD lives until its delayed dismissal even if the
    // caller drops it. Each call queues its own dismissal and none is cancelled, so the earliest
    // pending one hides the HUD.
    auto hold = self<KZHud>();
    DispatchQueue::main().asyncAfter(*hideAfter, [hold] { hold->dismiss(); });
}

void KZHud::setCompletionHandler(Completion completion) {
    completionHandler_ = std::move(completion);
    // Resetting the flag lets a new handler run even when an earlier one already did.
    completionRan_ = false;
}

void KZHud::dismiss() {
    // Keeps this HUD alive until the method returns, even if detaching it releases other
    // references to it.
    auto hold = self<KZHud>();
    // A later scheduled dismissal finds the windows gone already.
    if (!dismissed_) {
        dismissed_ = true;
        if (auto overlay = parentWindow()) {
            if (auto covered = overlay->parentWindow()) covered->removeChildWindow(overlay);
            overlay->removeChildWindow(hold);
            overlay->close();
        }
        close();
    }
    // Runs the current handler at most once. A handler installed after the windows are gone still
    // runs on the next dismiss, so hide(-1, f) on a dismissed HUD calls f.
    if (!completionHandler_ || completionRan_) return;
    completionRan_ = true;
    completionHandler_();
}

NSEventRef KZHud::moveWithDrag(const NSEventRef& event) {
    auto overlay = parentWindow();
    auto eventWindow = event->window();
    // Only drags in the overlay or in the HUD itself move anything; every other event passes
    // through unchanged.
    if (eventWindow != overlay && eventWindow.get() != this) return event;
    auto covered = overlay ? overlay->parentWindow() : nullptr;
    if (!covered || !covered->isMovable()) return event;
    CGPoint origin = covered->frame().origin;
    // deltaY grows downward while window origins grow upward, hence the minus: a drag 10 points
    // down lowers the origin's y by 10. The overlay and HUD follow as child windows.
    covered->setFrameOrigin({origin.x + event->deltaX(), origin.y - event->deltaY()});
    // The event is always returned, so the drag still reaches its window.
    return event;
}

}  // namespace kz
