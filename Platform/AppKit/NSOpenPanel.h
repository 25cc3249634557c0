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

class NSOpenPanel;
class NSWindow;

// What a panel asks its delegate; every method answers as AppKit does without a delegate.
class NSOpenSavePanelDelegate {
public:
    virtual ~NSOpenSavePanelDelegate() = default;
    // panel:shouldEnableURL: — whether the user may choose the item.
    virtual bool panelShouldEnableURL(const std::shared_ptr<NSOpenPanel>&, const URL&) { return true; }
};

// An open panel. The simulated user answers it from the machine's queue of scripted answers
// (Sim/FilePanels.h): choosing an item and confirming, cancelling, or pressing one of the buttons
// of the panel's accessory view (the first found depth-first is 0), after which they act again
// while the panel is still open. An item the panel does not let them choose (it
// does not exist, is of a kind the panel does not offer, or the delegate does not enable it) is
// not chosen: they cancel instead. With no answer left they cancel. Choosing an item grants the
// sandbox access to it (Sim/SecurityScope.h). Every panel is recorded on the machine when it ends.
class NSOpenPanel : public NSObject {
    MAC_OBJECT(NSOpenPanel)
public:
    static std::shared_ptr<NSOpenPanel> openPanel() { return alloc<NSOpenPanel>(); }

    bool canCreateDirectories() const { return canCreateDirectories_; }
    void setCanCreateDirectories(bool value) { canCreateDirectories_ = value; }
    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool value) { canChooseFiles_ = value; }
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool value) { canChooseDirectories_ = value; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool value) { allowsMultipleSelection_ = value; }
    bool showsHiddenFiles() const { return showsHiddenFiles_; }
    void setShowsHiddenFiles(bool value) { showsHiddenFiles_ = value; }
    bool isExtensionHidden() const { return extensionHidden_; }
    void setExtensionHidden(bool value) { extensionHidden_ = value; }
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string text) { prompt_ = std::move(text); }
    const std::string& title() const { return title_; }
    void setTitle(std::string text) { title_ = std::move(text); }
    const std::string& message() const { return message_; }
    void setMessage(std::string text) { message_ = std::move(text); }
    const std::optional<URL>& directoryURL() const { return directoryURL_; }
    void setDirectoryURL(std::optional<URL> url) { directoryURL_ = std::move(url); }
    // Held weakly, as AppKit does.
    std::shared_ptr<NSOpenSavePanelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSOpenSavePanelDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<NSView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<NSView> view) { accessoryView_ = std::move(view); }
    // File name extensions a chosen file must have (none: any file).
    const std::optional<std::vector<std::string>>& allowedFileTypes() const { return allowedFileTypes_; }
    void setAllowedFileTypes(std::optional<std::vector<std::string>> types) { allowedFileTypes_ = std::move(types); }
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
    bool isAccessoryViewDisclosed() const { return accessoryViewDisclosed_; }
    void setAccessoryViewDisclosed(bool disclosed) { accessoryViewDisclosed_ = disclosed; }
    // The accessory view's buttons, depth-first.
    std::vector<std::shared_ptr<NSButton>> accessoryButtons() const;

    // Runs the panel modally: the user's answer, NSModalResponseOK or NSModalResponseCancel.
    NSModalResponse runModal();
    // Shows the panel without blocking; the user acts once the caller has returned to the main
    // loop, and the completion then runs on the main thread with the response.
    void begin(std::function<void(NSModalResponse)> completion);
    // The same as a sheet on the window, which the sheet keeps until the user has answered.
    void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, std::function<void(NSModalResponse)> completion);
    // Takes the panel off the screen. A panel begun without blocking ends as cancelled, and its
    // completion runs at once.
    void close();
    bool isVisible() const { return visible_; }

    // The chosen item once the user confirmed one; empty before and after a cancel.
    std::optional<URL> url() const;
    std::vector<URL> urls() const { return chosen_; }

private:
    NSOpenPanel() = default;
    // The user's turn: acts on answers until the panel ends or they press a button that leaves it open.
    void userActs();
    // Whether the user can choose the item: what they would get, or nothing.
    std::optional<URL> choosable(const std::string& path);
    void end(NSModalResponse response);

    bool canCreateDirectories_ = true;
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
    bool showsHiddenFiles_ = false;
    bool extensionHidden_ = false;
    std::string prompt_;
    std::string title_;
    std::string message_;
    std::optional<URL> directoryURL_;
    std::weak_ptr<NSOpenSavePanelDelegate> delegate_;
    std::shared_ptr<NSView> accessoryView_;
    std::optional<std::vector<std::string>> allowedFileTypes_;
    std::optional<std::string> identifier_;
    bool accessoryViewDisclosed_ = false;

    bool visible_ = false;
    bool modal_ = false;
    std::function<void(NSModalResponse)> completion_;
    std::vector<URL> chosen_;
    std::vector<sim::PanelAnswer> answers_;
};

}  // namespace mac
