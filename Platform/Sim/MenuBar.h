#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mac::sim {

// One item of an application's menus, as Accessibility shows it. A menu bar is the list of its
// menu-bar items; each menu-bar item's `submenu` is its menu.
struct MenuItem {
    // What pressing the item does; the window ones act on the application's focused window at the
    // moment of the press.
    enum class Action { none, close, minimize, fullScreen, hide, quit };

    std::string title;
    std::string commandCharacter;  // empty: the item has no key equivalent
    // Accessibility's modifier codes: 0 Command alone, 1 adds Shift, 2 adds Option, 4 adds Control,
    // 8 without Command. Absent: the item reports none.
    std::optional<std::int64_t> commandModifiers;
    bool enabled = true;
    Action action = Action::none;
    std::vector<MenuItem> submenu;  // empty: no submenu (a menu-bar item's menu may be empty)
};

// The menus every ordinary application has: its application menu with Hide and Quit, File with
// Close, View with Enter Full Screen and Window with Minimize, with macOS's key equivalents.
std::vector<MenuItem> StandardMenuBar(const std::string& applicationName);

}  // namespace mac::sim
