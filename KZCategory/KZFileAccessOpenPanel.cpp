/*
 * Creates the panel delegate for a folder URL and enables a panel item only when every one of its
 * path components matches that folder's.
 */
#include "KZFileAccessOpenPanel.h"

namespace kz {

MAC_OBJECT_IMPL(KZFileAccessOpenPanelDelegate, mac::NSObject)

std::shared_ptr<KZFileAccessOpenPanelDelegate> KZFileAccessOpenPanelDelegate::make(const mac::URL& url) {
    return alloc<KZFileAccessOpenPanelDelegate>(url);
}

bool KZFileAccessOpenPanelDelegate::panelShouldEnableURL(const std::shared_ptr<mac::NSOpenPanel>&, const mac::URL& url) {
    return url.pathComponents() == paths_;
}

}  // namespace kz
