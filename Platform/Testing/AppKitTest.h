#pragma once

#include <memory>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "CoreGraphics/CGColor.h"
#include "Testing/MachineTest.h"

namespace mac::test {

// A machine whose current process is this application, active, with pointer input and pictures of
// its windows at hand.
class AppKitTest : public MachineTest {
protected:
    void SetUp() override;

    std::int32_t appPid() const { return pid_; }
    // A window with the content rectangle (screen space), ordered front.
    std::shared_ptr<NSWindow> makeWindow(const CGRect& contentRect, std::uint64_t styleMask = NSWindowStyleMaskBorderless);
    // Runs the passes that are due: layout, display and commit of every window.
    void commit() { runFor(0); }
    // A point of a view's space (or a window's) in window-server coordinates, for pointer input.
    CGPoint serverPoint(const NSView& view, CGPoint point) const;
    CGPoint serverPoint(const NSWindow& window, CGPoint point) const;
    void click(const NSView& view, CGPoint point);
    void moveMouse(const NSView& view, CGPoint point);
    // A pixel of the window's committed picture at a point of the window's space (y up).
    RGBA8 pixel(const NSWindow& window, CGPoint point) const;

private:
    std::int32_t pid_ = 0;
};

}  // namespace mac::test
