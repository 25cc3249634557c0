#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mac::sim {

// One thing the simulated user does in an open or save panel: choose an item (a Mac path) and
// confirm, confirm the panel as it stands (an open panel with nothing chosen), cancel, or press one
// of the buttons the application put into the panel (0 the first).
struct PanelAnswer {
    enum class Kind { choose, confirm, cancel, pressAccessoryButton };
    Kind kind = Kind::cancel;
    std::string path;
    int buttonIndex = 0;

    static PanelAnswer choose(std::string path) { return {Kind::choose, std::move(path), 0}; }
    static PanelAnswer confirm() { return {Kind::confirm, {}, 0}; }
    static PanelAnswer cancel() { return {Kind::cancel, {}, 0}; }
    static PanelAnswer pressAccessoryButton(int index) { return {Kind::pressAccessoryButton, {}, index}; }
    // "choose /Volumes", "confirm", "cancel", "press accessory button 0".
    std::string description() const;
};

// An open or save panel as the user saw it, recorded when it ended.
struct ShownPanel {
    std::string title;
    std::string message;
    std::string prompt;
    std::string directory;  // Mac path of the folder it showed
    std::vector<std::string> accessoryButtons;
    bool modal = false;
    std::vector<PanelAnswer> answers;  // what the user did in it, in order
    std::int64_t response = 0;         // 1 OK, 0 cancelled
    std::optional<std::string> chosenPath;
};

}  // namespace mac::sim
