#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSAlert.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSView.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "Sim/PanelAnswer.h"

namespace mac {

inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseOK = 1;

class NSWindow;

// A save panel, and the base of the open panel, as in AppKit. The simulated user answers it from
// the machine's queue of scripted answers (Sim/FilePanels.h): choosing a Mac path types its name
// into the name field in its folder and confirms; confirming saves under the name as it stands;
// cancelling leaves the panel as it stands; pressing one of the buttons of the panel's accessory
// view (the first found depth-first is 0) leaves the panel open, and the user acts again. A folder
// that does not exist, or a path naming a folder, cannot be saved to: they cancel instead. With no
// answer left they cancel. Saving grants the sandbox access to the file. Every panel is recorded
// on the machine when it ends.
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
    // The accessory view's buttons, depth-first.
    std::vector<std::shared_ptr<NSButton>> accessoryButtons() const;

    // The file the panel names as it stands: the name field's text in the panel's folder; absent
    // without a folder. It stays what it was when the user cancels.
    virtual std::optional<URL> url() const;

    // Runs the panel modally: NSModalResponseOK or NSModalResponseCancel.
    NSModalResponse runModal();
    // Shows the panel without blocking; the user acts once the caller has returned to the main loop,
    // and the completion then runs on the main thread with the response.
    void begin(std::function<void(NSModalResponse)> completion);
    // The same as a sheet on the window, which the sheet keeps until the user has answered.
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion);
    // Takes the panel off the screen. A panel begun without blocking ends as cancelled, and its
    // completion runs at once.
    void close();
    bool isVisible() const { return visible_; }

protected:
    NSSavePanel() = default;
    // A new showing starts from nothing chosen.
    virtual void prepare() {}
    // The user chooses an item and confirms, or confirms the panel as it stands: each ends the panel.
    virtual void choose(const std::string& path);
    virtual void confirm();
    void end(NSModalResponse response);

private:
    void show(bool modal);
    // The user's turn: acts on answers until the panel ends.
    void userActs();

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
    std::vector<sim::PanelAnswer> answers_;
};

}  // namespace mac
