#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSEvent.h"
#include "AppKit/NSImageView.h"
#include "AppKit/NSTextField.h"
#include "CoreImage/CIFilter.h"
#include "KZHud/KZHudContentView.h"
#include "KZHud/KZHudStyle.h"
#include "KZHud/KZHudWindow.h"

namespace kz {

// The kit's toast: a small vibrant panel with a text, optionally under a status icon, a spinner, a
// progress ring or any view, centred over a window. It is two child windows: a nearly invisible
// overlay over the covered window, and the HUD above it. The class operations make and show a HUD
// and return it; the instance operations change a shown one and hide it. Main thread only.
//
// Ownership: whoever holds the returned HUD, its overlay while attached, and a pending auto-hide
// (which cannot be cancelled: the first scheduled dismissal wins). A dismissal closes and detaches
// both windows and runs the completion handler; a HUD is dismissed once, so the handler runs at
// most once however many dismissals were scheduled.
class KZHud : public KZHudWindow {
    MAC_OBJECT(KZHud)
public:
    static constexpr std::int64_t kSuccessTag = 10000;
    static constexpr std::int64_t kErrorTag = 20000;
    using Completion = std::function<void()>;

    static std::shared_ptr<KZHud> make();
    ~KZHud() override;

    // The process-wide look of new HUDs; replace it at any time.
    static KZHudConfig& config();

    KZHudStyle style() const { return style_; }
    // Resolves auto and restyles the panel, label and effect view.
    void setStyle(KZHudStyle style);
    const std::shared_ptr<KZHudContentView>& hudView() const { return hudView_; }
    const std::shared_ptr<mac::NSView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<mac::NSView> view) { customView_ = std::move(view); }
    const std::shared_ptr<mac::NSTextField>& textLabel() const { return textLabel_; }
    void setTextLabel(std::shared_ptr<mac::NSTextField> label) { textLabel_ = std::move(label); }
    const mac::ObjectRef& monitor() const { return monitor_; }
    void setMonitor(mac::ObjectRef monitor) { monitor_ = std::move(monitor); }
    const Completion& completionHandler() const { return completionHandler_; }
    // A completion runs at most once, at the first dismissal after it was handed over (one given to
    // a HUD already dismissed runs at the hide that hands it over).
    void setCompletionHandler(Completion completion);

    // Class operations. `window` none: the key window. `hideAfter` none or negative (or not a
    // number): the HUD stays until hidden. Without a target window the HUD is never shown and the
    // completion never runs.
    // The window is always passed (none for the key window), which tells them from the instance
    // operations of the same names.
    static std::shared_ptr<KZHud> showSuccess(const std::string& text, const std::shared_ptr<mac::NSWindow>& window,
                                              std::optional<double> hideAfter = 1.0, Completion completion = {});
    static std::shared_ptr<KZHud> showError(const std::string& text, const std::shared_ptr<mac::NSWindow>& window,
                                            std::optional<double> hideAfter = 1.0, Completion completion = {});
    static std::shared_ptr<KZHud> showText(const std::string& text, const std::shared_ptr<mac::NSWindow>& window,
                                           std::optional<double> hideAfter = 1.0, Completion completion = {});
    static std::shared_ptr<KZHud> showLoading(const std::string& text, const std::shared_ptr<mac::NSWindow>& window);
    static std::shared_ptr<KZHud> showProgress(float progress, const std::optional<std::string>& text, const std::shared_ptr<mac::NSWindow>& window);
    static std::shared_ptr<KZHud> showCustomView(const std::shared_ptr<mac::NSView>& view, const std::string& text,
                                                 const std::shared_ptr<mac::NSWindow>& window = nullptr,
                                                 std::optional<double> hideAfter = std::nullopt, Completion completion = {});
    // Dismisses every HUD among the window's child windows and theirs, depth first.
    static void hideHUDForWindow(const std::shared_ptr<mac::NSWindow>& window = nullptr);
    static void hideHUD(const std::shared_ptr<KZHud>& hud);

    // Instance operations on a shown HUD.
    void hide(std::optional<double> after = std::nullopt, Completion completion = {});
    void showLoading(const std::string& text);
    void showText(const std::string& text, std::optional<double> hideAfter = 1.0, Completion completion = {});
    void showSuccess(const std::string& text, std::optional<double> hideAfter = 1.0, Completion completion = {});
    void showError(const std::string& text, std::optional<double> hideAfter = 1.0, Completion completion = {});
    void showProgress(float progress, const std::optional<std::string>& text = std::nullopt);

    // Sizes the label and the panel around the custom view and the text, and centres the HUD over
    // the overlay (the covered window).
    void layoutAndCenter();

    // The pieces.
    static KZHudStyle resolvedStyle(KZHudStyle style);
    static std::shared_ptr<mac::NSTextField> makeTextLabel();
    static void applyStatusImage(const std::shared_ptr<mac::NSImageView>& view, KZHudStyle style);
    static mac::NSImageRef bundleImage(const std::string& name);
    static std::shared_ptr<mac::CIFilter> spinnerTintFilter(KZHudStyle style);

protected:
    KZHud() = default;

private:
    static std::shared_ptr<KZHud> showStatus(std::int64_t tag, const std::string& text, const std::shared_ptr<mac::NSWindow>& window,
                                             std::optional<double> hideAfter, Completion completion);
    static std::shared_ptr<mac::NSImageView> statusView(std::int64_t tag, KZHudStyle style);
    void showStatus(std::int64_t tag, const std::string& text, std::optional<double> hideAfter, Completion completion);
    void replaceCustomView(const std::shared_ptr<mac::NSView>& view);
    void scheduleHide(std::optional<double> hideAfter);
    void dismiss();
    mac::NSEventRef moveWithDrag(const mac::NSEventRef& event);

    KZHudStyle style_ = KZHudStyle::auto_;
    std::shared_ptr<KZHudContentView> hudView_;
    std::shared_ptr<mac::NSView> customView_;
    std::shared_ptr<mac::NSTextField> textLabel_;
    mac::ObjectRef monitor_;
    Completion completionHandler_;
    bool completionRan_ = false;  // the current completion has run
    bool dismissed_ = false;
};

}  // namespace kz
