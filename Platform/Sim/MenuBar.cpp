/*
 * Builds the default menu bar for a named application as plain MenuItem data. Two local helpers
 * make either a leaf item with a key equivalent and an action, or a titled menu holding a submenu.
 * StandardMenuBar nests these into four menus and returns them by value.
 */
#include "Sim/MenuBar.h"

namespace mac::sim {

namespace {
MenuItem item(std::string title, std::string key, std::int64_t modifiers, MenuItem::Action action) {
    MenuItem m;
    m.title = std::move(title);
    m.commandCharacter = std::move(key);
    m.commandModifiers = modifiers;
    m.action = action;
    return m;
}

MenuItem menu(std::string title, std::vector<MenuItem> items) {
    MenuItem m;
    m.title = std::move(title);
    m.submenu = std::move(items);
    return m;
}
}  // namespace

std::vector<MenuItem> StandardMenuBar(const std::string& applicationName) {
    // These are Accessibility modifier codes: 0 is Command alone and 4 adds Control, so Enter Full
    // Screen is Control-Command-F while the others are Command plus a letter.
    constexpr std::int64_t command = 0, control = 4;
    // About is left with no key, no modifiers and no action, so it reports no key equivalent and
    // pressing it does nothing.
    MenuItem about;
    about.title = "About " + applicationName;
    return {
        menu(applicationName,
             {about, item("Hide " + applicationName, "H", command, MenuItem::Action::hide),
              item("Quit " + applicationName, "Q", command, MenuItem::Action::quit)}),
        menu("File", {item("Close", "W", command, MenuItem::Action::close)}),
        menu("View", {item("Enter Full Screen", "F", control, MenuItem::Action::fullScreen)}),
        menu("Window", {item("Minimize", "M", command, MenuItem::Action::minimize)}),
    };
}

}  // namespace mac::sim
