#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "ObjC/Value.h"
#include "KZKit/KZUpdateXMLParserDelegate.h"
#include "ObjC/NSObject.h"

namespace kz {

// Checks the store for a newer version of the application, applies the maker's update policy to it
// and tells the user: the new-version window, a blocking alert after which the application quits
// (forced update, expired application, unsupported system), or, for a check the user started, that
// nothing newer exists.
class KZUpdateManager : public mac::NSObject {
    MAC_OBJECT(KZUpdateManager)
public:
    static std::shared_ptr<KZUpdateManager> shared();

    // Shows the new-version window for an offer: the version, the store's release notes and whether
    // the skip button is offered. The update window installs itself here; until one is installed an
    // offer shows nothing. Installing is wiring, not state: a machine reset keeps it.
    using UpdateWindowPresenter = std::function<void(const std::string& version, const std::string& releaseNotes, bool showSkipButton)>;
    static void setUpdateWindowPresenter(UpdateWindowPresenter presenter);

    // The store's hosts: the app page, the lookup service and the web page.
    static constexpr const char* appPageHost = "apps.apple.com";
    static constexpr const char* lookupHost = "itunes.apple.com";
    static constexpr const char* webPageHost = "apps.apple.com";
    // The version the user chose to skip, kept in the standard defaults under "KZUpdateSkipVersion"
    // until another is skipped; the update window's skip button stores it (absent removes it).
    static constexpr const char* skipVersionKey = "KZUpdateSkipVersion";
    static std::optional<std::string> skippedVersion();
    static void setSkippedVersion(const std::optional<std::string>& version);

    // Stores the identifier and builds the store addresses from it. An empty identifier keeps the
    // addresses as they were; one that is not all digits would make addresses of another kind, so
    // it leaves none and checks send nothing.
    virtual void set(const std::string& appID, const std::optional<std::string>& forceUpdate, bool isSkipEnable);
    // `background` true is an automatic check: it honours the skipped version, may offer the skip
    // button, and says nothing when nothing newer exists.
    virtual void checkForUpdates(bool background);

    const std::optional<std::string>& forceUpdateUrl() const { return forceUpdateUrl_; }
    void setForceUpdateUrl(std::optional<std::string> url) { forceUpdateUrl_ = std::move(url); }
    const std::optional<std::string>& appStoreUrl() const { return appStoreUrl_; }
    void setAppStoreUrl(std::optional<std::string> url) { appStoreUrl_ = std::move(url); }
    const std::optional<std::string>& appUpdateUrl() const { return appUpdateUrl_; }
    void setAppUpdateUrl(std::optional<std::string> url) { appUpdateUrl_ = std::move(url); }
    const std::optional<std::string>& appIntroduceUrl() const { return appIntroduceUrl_; }
    void setAppIntroduceUrl(std::optional<std::string> url) { appIntroduceUrl_ = std::move(url); }

    // Main thread. Nothing when an automatic check offers the version the user skipped.
    virtual void showUpdateWindow(const std::string& version, const std::string& releaseNotes, bool background);
    // Main thread: blocking alerts; the application terminates after either button.
    virtual void showForceUpdateAlert();
    virtual void showExpiredAlert();
    virtual void showOSExpiredAlert();

protected:
    KZUpdateManager();

private:
    static std::shared_ptr<KZUpdateManager> make();

    // The lookup's answer, on the session's queue.
    void lookupEnded(std::optional<mac::Data> data, std::shared_ptr<mac::NSError> error, bool background);
    void fetchPolicy(std::string version, std::string releaseNotes, std::string appVersion, bool background);
    void decide(const std::optional<mac::Data>& data, const std::shared_ptr<mac::NSError>& error, const std::string& version,
                const std::string& releaseNotes, const std::string& appVersion, bool background);
    std::optional<KZUpdateXMLModel> readPolicy(const mac::Data& data);
    void showLatestVersionAlert();
    void runBlockingAlert(const std::string& informativeText, const std::string& firstButton);

    std::optional<std::string> appID_;
    bool isSkipEnable_ = false;
    std::optional<std::string> forceUpdateUrl_;
    std::optional<std::string> appStoreUrl_;
    std::optional<std::string> appUpdateUrl_;
    std::optional<std::string> appIntroduceUrl_;
    std::shared_ptr<KZUpdateXMLParserDelegate> xmlDelegate_;
};

}  // namespace kz
