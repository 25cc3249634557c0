#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/Timer.h"
#include "KZPermission/KZPermissionModel.h"
#include "ObjC/NSObject.h"

namespace kz {

class KZPermissionWindowController;

// Whether the process holds Accessibility, Full Disk Access and Screen Recording, the System Settings
// panes that grant them, and the permission window: opened at the first tick of a one-second timer,
// refreshed at every tick, reporting all granted, Skip and Quit to its handlers. Main thread only.
class KZPermissionManager : public mac::NSObject {
    MAC_OBJECT(KZPermissionManager)
public:
    using Handler = std::function<void()>;

    static std::shared_ptr<KZPermissionManager> shared();
    // The bundle that holds the manager's code (the kit's), found once.
    static std::shared_ptr<mac::NSBundle> classBundle();
    // The main bundle's display name, worked out once; empty when it has none.
    static std::string appDisplayName();
    // A text of the strings table "KZPermissionManager"; a missing entry shows the key.
    static std::string localized(const std::string& key);
    // A format text filled with the application's name.
    static std::string localizedFormat(const std::string& key);

    // Every model of the last monitorPermissionAuth is granted (an empty list is).
    virtual bool allAuthPassed() const;
    virtual bool isSkipped() const { return skipped_; }
    virtual Handler skipHandler() const { return skipHandler_; }
    virtual void setSkipHandler(Handler handler) { skipHandler_ = std::move(handler); }
    virtual Handler quitHandler() const { return quitHandler_; }
    virtual void setQuitHandler(Handler handler) { quitHandler_ = std::move(handler); }
    virtual Handler allAuthPassedHandler() const { return allAuthPassedHandler_; }
    virtual void setAllAuthPassedHandler(Handler handler) { allAuthPassedHandler_ = std::move(handler); }
    virtual std::optional<std::string> tutorialLink() const { return tutorialLink_; }
    virtual void setTutorialLink(std::optional<std::string> link) { tutorialLink_ = std::move(link); }

    // Stores the models and watches them every second; with repeatSeconds above 0 the window is
    // offered again every repeatSeconds ticks while something is missing.
    virtual void monitorPermissionAuth(const std::vector<KZPermissionModel>& authTypes, std::int64_t repeatSeconds);
    // Every listed permission is granted (stops at the first that is not; an empty list is).
    virtual bool checkPermissionAuth(const std::vector<KZPermissionAuthType>& authTypes);
    // Shows the window with the rows at the next tick, one second from now, and refreshes it after.
    virtual void showPermissionAuth(const std::vector<KZPermissionModel>& authTypes);
    // Granted, or else asks with an alert (whose first button opens the pane) and gives false.
    virtual bool checkPermission(KZPermissionAuthType authType);
    virtual bool getPrivacyAccessibilityIsEnabled();
    virtual bool getScreenCaptureIsEnabled();
    virtual bool getFullDiskAccessIsEnabled();
    virtual void openPrivacyAccessibilitySetting();
    virtual void openScreenCaptureSetting();
    virtual void openFullDiskAccessSetting();
    virtual void finishPermissions();
    virtual void skipPermissions();

    // Whether the permission of that type is granted (none: never); what the window's rows show.
    bool isGranted(KZPermissionAuthType authType);

    std::int64_t second() const { return second_; }
    std::shared_ptr<KZPermissionWindowController> permissionWC() const { return permissionWC_; }
    const std::vector<KZPermissionModel>& authTypes() const { return authTypes_; }
    std::shared_ptr<mac::Timer> monitorTimer() const { return monitorTimer_; }

protected:
    KZPermissionManager() = default;

private:
    void startTimer(std::function<void(KZPermissionManager&)> tick);
    // Makes, connects and shows the window with the models.
    void openWindow(const std::vector<KZPermissionModel>& models, bool stopsTimer);
    void stopTimer();
    void closeWindow();
    void watchTick(std::int64_t repeatSeconds);

    Handler skipHandler_;
    Handler quitHandler_;
    Handler allAuthPassedHandler_;
    std::optional<std::string> tutorialLink_;
    std::int64_t second_ = 0;
    std::shared_ptr<KZPermissionWindowController> permissionWC_;
    std::vector<KZPermissionModel> authTypes_;
    std::shared_ptr<mac::Timer> monitorTimer_;
    bool skipped_ = false;
};

}  // namespace kz
