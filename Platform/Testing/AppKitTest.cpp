#include "Testing/AppKitTest.h"

#include <cmath>

#include "AppKit/NSApplication.h"

namespace mac::test {

void AppKitTest::SetUp() {
    MachineTest::SetUp();
    pid_ = addApplication("cn.test.window", true);
    machine().setFrontmostProcess(pid_);
    NSApplication::shared();
}

std::shared_ptr<NSWindow> AppKitTest::makeWindow(const CGRect& contentRect, std::uint64_t styleMask) {
    auto window = NSWindow::make(contentRect, styleMask);
    window->orderFront();
    return window;
}

CGPoint AppKitTest::serverPoint(const NSView& view, CGPoint point) const {
    auto window = view.window();
    CGPoint inWindow = view.convertPointToView(point, nullptr);
    return window ? serverPoint(*window, inWindow) : CGFlip(inWindow);
}

CGPoint AppKitTest::serverPoint(const NSWindow& window, CGPoint point) const { return CGFlip(window.convertPointToScreen(point)); }

void AppKitTest::click(const NSView& view, CGPoint point) {
    machine().click(serverPoint(view, point));
    commit();
}

void AppKitTest::moveMouse(const NSView& view, CGPoint point) {
    machine().mouseMoved(serverPoint(view, point));
    commit();
}

RGBA8 AppKitTest::pixel(const NSWindow& window, CGPoint point) const {
    auto picture = window.picture();
    if (!picture) return {};
    int x = static_cast<int>(std::floor(point.x)), y = picture->height - 1 - static_cast<int>(std::floor(point.y));
    return RGBA8::fromPremultiplied(picture->pixel(x, y));
}

}  // namespace mac::test
