#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppKit/NSWindow.h"
#include "KZHud/KZHud.h"

namespace kz::test {

// A toast as the user sees it over a window: its text and the tag of its status icon (10000
// success, 20000 error, 0 none).
struct Toast {
    std::string text;
    std::int64_t tag = 0;
    bool operator==(const Toast& o) const { return text == o.text && tag == o.tag; }
};
inline std::ostream& operator<<(std::ostream& out, const Toast& toast) { return out << "{\"" << toast.text << "\", " << toast.tag << "}"; }

// The toasts shown over the window, found among its child windows at any depth, in order.
inline std::vector<Toast> Toasts(const std::shared_ptr<mac::NSWindow>& window) {
    std::vector<Toast> toasts;
    std::function<void(const std::shared_ptr<mac::NSWindow>&)> visit = [&](const std::shared_ptr<mac::NSWindow>& w) {
        for (const auto& child : w->childWindows()) {
            if (auto hud = std::dynamic_pointer_cast<KZHud>(child))
                toasts.push_back({hud->textLabel()->stringValue(), hud->customView() ? hud->customView()->tag() : 0});
            else
                visit(child);
        }
    };
    if (window) visit(window);
    return toasts;
}

}  // namespace kz::test
