#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSSavePanel.h"

namespace mac {

class NSOpenPanel;

// What a panel asks its delegate; every method answers as AppKit does without a delegate.
class NSOpenSavePanelDelegate {
public:
    virtual ~NSOpenSavePanelDelegate() = default;
    // panel:shouldEnableURL: — whether the user may choose the item.
    virtual bool panelShouldEnableURL(const std::shared_ptr<NSOpenPanel>&, const URL&) { return true; }
};

// An open panel: a save panel whose user chooses existing items. The simulated user chooses an
// item and confirms, confirms with nothing chosen, cancels, or presses an accessory button (see
// NSSavePanel). An item the panel does not let them choose (it does not exist, is of a kind the
// panel does not offer, or the delegate does not enable it) is not chosen: they cancel instead.
// Choosing an item grants the sandbox access to it (Sim/SecurityScope.h).
class NSOpenPanel : public NSSavePanel {
    MAC_OBJECT(NSOpenPanel)
public:
    static std::shared_ptr<NSOpenPanel> openPanel() { return alloc<NSOpenPanel>(); }

    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool value) { canChooseFiles_ = value; }
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool value) { canChooseDirectories_ = value; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool value) { allowsMultipleSelection_ = value; }
    // Held weakly, as AppKit does.
    std::shared_ptr<NSOpenSavePanelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSOpenSavePanelDelegate>& delegate) { delegate_ = delegate; }
    // File name extensions a chosen file must have (none: any file).
    const std::optional<std::vector<std::string>>& allowedFileTypes() const { return allowedFileTypes_; }
    void setAllowedFileTypes(std::optional<std::vector<std::string>> types) { allowedFileTypes_ = std::move(types); }
    bool isAccessoryViewDisclosed() const { return accessoryViewDisclosed_; }
    void setAccessoryViewDisclosed(bool disclosed) { accessoryViewDisclosed_ = disclosed; }

    // The chosen item once the user confirmed one; empty before, after a cancel and when they
    // confirmed with nothing chosen.
    std::optional<URL> url() const override;
    std::vector<URL> urls() const { return chosen_; }

protected:
    NSOpenPanel() = default;
    void prepare() override { chosen_.clear(); }
    void choose(const std::string& path) override;
    void confirm() override { end(NSModalResponseOK); }

private:
    // Whether the user can choose the item: what they would get, or nothing.
    std::optional<URL> choosable(const std::string& path);

    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
    std::weak_ptr<NSOpenSavePanelDelegate> delegate_;
    std::optional<std::vector<std::string>> allowedFileTypes_;
    bool accessoryViewDisclosed_ = false;
    std::vector<URL> chosen_;
};

}  // namespace mac
