#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppKit/NSOpenPanel.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"

namespace kz {

// The folder-access panel's delegate: only the one folder it was made for can be chosen, so the
// user confirms with that folder open in the panel.
class KZFileAccessOpenPanelDelegate : public mac::NSObject, public mac::NSOpenSavePanelDelegate {
    MAC_OBJECT(KZFileAccessOpenPanelDelegate)
public:
    static std::shared_ptr<KZFileAccessOpenPanelDelegate> make(const mac::URL& url);

    const mac::URL& url() const { return url_; }
    // The URL's path components, taken once at creation.
    const std::vector<std::string>& paths() const { return paths_; }

    // Enabled exactly when the item's path components equal paths(), one by one.
    bool panelShouldEnableURL(const std::shared_ptr<mac::NSOpenPanel>& panel, const mac::URL& url) override;

private:
    explicit KZFileAccessOpenPanelDelegate(const mac::URL& url) : url_(url), paths_(url.pathComponents()) {}
    mac::URL url_;
    std::vector<std::string> paths_;
};

// One pending authorisation: the panel, its delegate (the panel holds it only weakly), the caller's
// completion and whether the access is for this run only.
struct KZFileAccessOpenPanelModel {
    std::shared_ptr<mac::NSOpenPanel> openPanel;
    std::shared_ptr<KZFileAccessOpenPanelDelegate> delegate;
    std::function<void(bool)> completionHandler;
    bool tempAuth = false;
};

}  // namespace kz
