// The window model's picture: the request on the main thread, the capture through the window
// pictures' helper.

#include "Main/AppManager/AppManager.h"
#include "Main/Display/model/ApplicationWindowModel.h"
#include "Main/Display/model/WindowScreenshot.h"

namespace zorvo {

void ApplicationWindowModel::captureScreenshot(mac::CGSize size, std::function<void(const mac::NSImageRef&)> completion, mac::CGFloat scale) {
    if (!completion) return;
    if (!(size.width > 0 && size.height > 0)) return completion(nullptr);
    mac::CGSize window = this->size();
    if (!(window.width > 0 && window.height > 0)) return completion(nullptr);
    auto config = AppManager::shared()->config();
    WindowDisplayMode mode = config ? config->windowDisplayMode() : WindowDisplayMode::fitTopLeft;
    // Read again for the sizing (what the building of the list knows already, within one): a window
    // that closed in between has no size, and so no picture.
    auto target = WindowScreenshot::targetSize(mode, size, this->size());
    if (!target) return completion(nullptr);
    auto keep = self<ApplicationWindowModel>();
    WindowScreenshot::capture([keep] { return keep->knownWindowNumber(); }, mode, *target, scale, std::move(completion));
}

}  // namespace zorvo
