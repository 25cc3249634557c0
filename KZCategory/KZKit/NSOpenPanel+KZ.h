#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppKit/NSOpenPanel.h"
#include "AppKit/NSSavePanel.h"
#include "AppKit/NSWindow.h"

namespace kz {

// What NSOpenPanel.open sets up, in its order; texts apply only when given.
struct OpenPanelSetup {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> prompt;
    std::optional<mac::URL> directoryURL;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
    std::optional<std::vector<std::string>> allowedFileTypes;
    std::shared_ptr<mac::NSView> accessoryView;
    std::optional<std::string> identifier;
};

// What NSSavePanel.save sets up, in its order; the name field's text always applies.
struct SavePanelSetup {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> prompt;
    std::optional<std::string> nameFieldLabel;
    std::optional<mac::URL> directoryURL;
    std::string nameFieldStringValue;
    bool canCreateDirectories = true;
    bool canSelectHiddenExtension = false;
    bool showsHiddenFiles = false;
    bool isExtensionHidden = false;
    std::shared_ptr<mac::NSView> accessoryView;
    std::optional<std::string> identifier;
};

using OpenPanelHandler = std::function<void(mac::NSModalResponse, std::optional<std::vector<mac::URL>>)>;
using SavePanelHandler = std::function<void(mac::NSModalResponse, std::optional<mac::URL>)>;

// A sheet on the window when one is given, else begun without a window; the handler gets (OK,
// the URLs) when the user confirmed a choice, else (the response, none). Returns the panel.
std::shared_ptr<mac::NSOpenPanel> openPanel(const std::shared_ptr<mac::NSWindow>& window, const OpenPanelSetup& setup, OpenPanelHandler handler);
// Modal: (OK, the panel's URLs, possibly none) or (the response, absent).
std::pair<mac::NSModalResponse, std::optional<std::vector<mac::URL>>> openPanel(const OpenPanelSetup& setup);

// The same for saving; the URL is the panel's as it stands, whatever the response.
std::shared_ptr<mac::NSSavePanel> savePanel(const std::shared_ptr<mac::NSWindow>& window, const SavePanelSetup& setup, SavePanelHandler handler);
std::pair<mac::NSModalResponse, std::optional<mac::URL>> savePanel(const SavePanelSetup& setup);

}  // namespace kz
