#pragma once

#include <optional>
#include <string>

#include "AppKit/NSWindow.h"

namespace zorvo {

class DisplayViewController;

// What a watcher learns of the panels: a "panelShown" report for each panel that comes up, and,
// when the environment's ZORVO_SNAPSHOTS names a folder, a PNG of each panel as it first shows and
// after each change of the target.
class PanelSnapshots {
public:
    PanelSnapshots() = delete;

    // The folder for the pictures; absent when the environment names none.
    static std::optional<std::string> folder();
    // The window as it shows now (its passes run first) written into the folder under a new name
    // ending in `label`; the file's path, absent without a folder or when nothing could be written.
    static std::optional<std::string> write(const std::shared_ptr<mac::NSWindow>& window, const std::string& label);
    // The panel has come up on its screen: its picture, its report, and pictures after each move
    // of the target for as long as it lives.
    static void panelShown(const std::shared_ptr<DisplayViewController>& panel);
};

}  // namespace zorvo
