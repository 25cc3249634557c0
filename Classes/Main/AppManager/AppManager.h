#pragma once

#include <memory>
#include <string>

#include "Main/Config.h"
#include "Main/AppManager/StatusManager.h"
#include "ObjC/NSObject.h"

namespace zorvo {

// The tool's process-wide state: the current settings, and the reactions to the preferences
// application's notices. Reached only through shared().
class AppManager : public mac::NSObject {
    MAC_OBJECT(AppManager)
public:
    static std::shared_ptr<AppManager> shared();

    // Absent until setup() has loaded the settings; a change replaces the whole object.
    const std::shared_ptr<Config>& config() const { return config_; }
    void setConfig(std::shared_ptr<Config> config) { config_ = std::move(config); }
    // The hot key in force: the settings' one when setup() ran and at each hot-key notice, not at
    // a settings change, registered system-wide with the shortcut manager then. Absent when the
    // settings held none.
    std::shared_ptr<kz::KZShortcut> hotKeyInForce() const;
    // The status-menu actions, made with the manager and kept for the whole run.
    const std::shared_ptr<StatusManager>& status() const { return status_; }

    // Every way the tool quits: the application's normal terminate request (sender absent), with
    // the reason told to the reporter (`reason` names the cause in the record, `text` is for
    // people). Nothing is saved or undone.
    static void quit(const std::string& reason, const std::string& text);
    // The permission window's Quit: the main application hears that the tool goes
    // ("NSNotificationNameToolAppQuit_Zorvo" over the registry, no user info) and the reporter the
    // reason; the window itself then makes the application's terminate request.
    static void permissionWindowQuit();

    // Loads the settings, subscribes to the preferences application's notices and registers the
    // settings' hot key.
    virtual void setup();
    // Reads the suite's "config" dictionary into config(); the defaults when it is missing or not a dictionary.
    virtual void loadConfig();

private:
    AppManager() = default;
    // Settings built from the suite's "config", or nothing when it is missing or not a dictionary.
    static std::shared_ptr<Config> storedConfig();
    void reloadConfig();
    void reloadHotKey();
    void relaunchForLanguage();

    std::shared_ptr<Config> config_;
    std::shared_ptr<StatusManager> status_ = StatusManager::make();
    // A relaunch for the language is under way: this instance is about to quit.
    bool relaunching_ = false;
};

}  // namespace zorvo
