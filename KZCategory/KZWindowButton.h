#pragma once

#include <cstdint>
#include <memory>

#include "AppKit/NSControl.h"
#include "AppKit/NSWindow.h"

namespace kz {

enum class KZWindowButtonType : std::uint8_t { close = 0, minimize = 1, fullScreen = 2, exitFullScreen = 3 };

// A self-drawn round close, minimise or full-screen button with its hover glyph, following its
// window's key and full-screen state, for windows that hide their own buttons. A full-screen
// button's glyph follows the window however it enters or leaves full screen: typeChangeDelay after
// the window's notice, the button becomes the one that leads out of (or into) the state it is in.
class KZWindowButton : public mac::NSControl {
    MAC_OBJECT(KZWindowButton)
public:
    static constexpr double typeChangeDelay = 0.2;

    static std::shared_ptr<KZWindowButton> make(KZWindowButtonType type);
    static std::shared_ptr<KZWindowButton> make(const mac::CGRect& frame) { return makeView<KZWindowButton>(frame); }
    ~KZWindowButton() override;

    KZWindowButtonType buttonType() const { return buttonType_; }
    void setButtonType(KZWindowButtonType type);
    bool ignoreMouseHover() const { return ignoreMouseHover_; }
    void setIgnoreMouseHover(bool ignore);
    bool isActive() const { return isActive_; }
    void setIsActive(bool active);
    bool isHover() const { return isHover_; }
    void setIsHover(bool hover);
    bool isWindowFullScreen() const { return isWindowFullScreen_; }
    void setIsWindowFullScreen(bool fullScreen) { isWindowFullScreen_ = fullScreen; }

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    bool acceptsFirstMouse(const mac::NSEventRef&) override { return true; }
    void viewDidMoveToWindow() override;
    void updateTrackingAreas() override;
    void mouseEntered(const mac::NSEventRef& event) override;
    void mouseExited(const mac::NSEventRef& event) override;
    void mouseDown(const mac::NSEventRef& event) override;
    void mouseUp(const mac::NSEventRef& event) override;
    void drawRect(const mac::CGRect& dirtyRect) override;

protected:
    KZWindowButton() = default;

private:
    void stopObservingWindow();
    void windowFullScreenChanged(bool fullScreen);

    KZWindowButtonType buttonType_ = KZWindowButtonType::close;
    bool ignoreMouseHover_ = false;
    bool isActive_ = false;
    bool isHover_ = false;
    bool isWindowFullScreen_ = false;
    std::vector<mac::ObjectRef> observers_;
};

}  // namespace kz
