#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppKit/NSOpenPanel.h"
#include "AppKit/NSView.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"

namespace mac {

class NSWindow;

// A save panel. The simulated user answers it from the machine's queue of scripted answers
// (Sim/FilePanels.h): choosing a Mac path types its name into the name field in its folder and
// confirms, cancelling leaves the panel as it stands. A folder that does not exist, or a path
// naming a folder, cannot be saved to: they cancel instead. With no answer left they cancel.
// Saving grants the sandbox access to the file. Every panel is recorded on the machine when it ends.
class NSSavePanel : public NSObject {
    MAC_OBJECT(NSSavePanel)
public:
    static std::shared_ptr<NSSavePanel> savePanel() { return alloc<NSSavePanel>(); }

    const std::string& title() const { return title_; }
    void setTitle(std::string text) { title_ = std::move(text); }
    const std::string& message() const { return message_; }
    void setMessage(std::string text) { message_ = std::move(text); }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string text) { prompt_ = std::move(text); }
    const std::string& nameFieldLabel() const { return nameFieldLabel_; }
    void setNameFieldLabel(std::string text) { nameFieldLabel_ = std::move(text); }
    const std::string& nameFieldStringValue() const { return nameField_; }
    void setNameFieldStringValue(std::string name) { nameField_ = std::move(name); }
    const std::optional<URL>& directoryURL() const { return directoryURL_; }
    void setDirectoryURL(std::optional<URL> url) { directoryURL_ = std::move(url); }
    bool canCreateDirectories() const { return canCreateDirectories_; }
    void setCanCreateDirectories(bool value) { canCreateDirectories_ = value; }
    bool canSelectHiddenExtension() const { return canSelectHiddenExtension_; }
    void setCanSelectHiddenExtension(bool value) { canSelectHiddenExtension_ = value; }
    bool showsHiddenFiles() const { return showsHiddenFiles_; }
    void setShowsHiddenFiles(bool value) { showsHiddenFiles_ = value; }
    bool isExtensionHidden() const { return extensionHidden_; }
    void setExtensionHidden(bool value) { extensionHidden_ = value; }
    const std::shared_ptr<NSView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<NSView> view) { accessoryView_ = std::move(view); }
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

    // The file the panel names as it stands: the name field's text in the panel's folder; absent
    // without a folder. It stays what it was when the user cancels.
    std::optional<URL> url() const;

    // Runs the panel modally: NSModalResponseOK or NSModalResponseCancel.
    NSModalResponse runModal();
    // Shows the panel without blocking (as a sheet on the window when one is given); the user acts
    // once the caller has returned to the main loop, and the completion then runs on the main thread.
    void begin(std::function<void(NSModalResponse)> completion);
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion);
    bool isVisible() const { return visible_; }

private:
    NSSavePanel() = default;
    void userActs();
    void end(NSModalResponse response, std::vector<sim::PanelAnswer> answers);

    std::string title_;
    std::string message_;
    std::string prompt_;
    std::string nameFieldLabel_;
    std::string nameField_;
    std::optional<URL> directoryURL_;
    bool canCreateDirectories_ = true;
    bool canSelectHiddenExtension_ = false;
    bool showsHiddenFiles_ = false;
    bool extensionHidden_ = false;
    std::shared_ptr<NSView> accessoryView_;
    std::optional<std::string> identifier_;

    bool visible_ = false;
    bool modal_ = false;
    std::function<void(NSModalResponse)> completion_;
};

}  // namespace mac
