#pragma once

#include <cstdint>
#include <memory>

#include "AppKit/NSStatusItem.h"
#include "ObjC/NSObject.h"

namespace zorvo {

// The actions of a status menu, reachable by their selectors ("showSetting", "showStudy",
// "showApps", "contactUs", "checkUpdate", "quit") as the targets of such a menu: opening the
// preferences application on one of its pages, starting an update check, quitting. The tool
// builds no status item of its own.
class StatusManager : public mac::NSObject {
    MAC_OBJECT(StatusManager)
public:
    static std::shared_ptr<StatusManager> make() { return alloc<StatusManager>(); }

    // Pages of the preferences application, by the index it reads from "PreferencesSelectIndex".
    enum Page : std::int64_t { setting = 0, study = 2, apps = 3, contact = 4 };
    static constexpr const char* selectIndexKey = "PreferencesSelectIndex";

    const std::shared_ptr<mac::NSStatusItem>& statusItem() const { return statusItem_; }
    void setStatusItem(std::shared_ptr<mac::NSStatusItem> item) { statusItem_ = std::move(item); }

    // Stores the page in the app-group suite, then tells a running preferences application to
    // show it, or opens the application from inside the tool's bundle.
    static void openPreferences(std::int64_t index);

    void showSetting() { openPreferences(setting); }
    void showStudy() { openPreferences(study); }
    void showApps() { openPreferences(apps); }
    void contactUs() { openPreferences(contact); }
    // A check the user started.
    void checkUpdate();
    void quit();

private:
    StatusManager() = default;

    std::shared_ptr<mac::NSStatusItem> statusItem_;
};

}  // namespace zorvo
