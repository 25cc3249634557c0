#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KZFileAccessOpenPanel.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace kz {

// Lasting access to folders outside the sandbox container. The user chooses the folder in an open
// panel that enables only that folder; the choice becomes a security-scoped bookmark kept in the
// standard defaults under "KZBookmarkDatas" (folder URL's absolute string -> bookmark data), from
// which access starts again at later launches. A folder is accessible when it or an ancestor has a
// stored bookmark. Access once started lasts until the process ends. Main thread only.
class KZFileAccess : public mac::NSObject {
    MAC_OBJECT(KZFileAccess)
public:
    static inline const char* const bookmarksKey = "KZBookmarkDatas";
    static inline const mac::SEL authRootPathSelector = "authRootPath:";

    static std::shared_ptr<KZFileAccess> shared();

    // Offer the root-folder button in the asynchronous panel.
    virtual bool allowRootOption() const { return allowRootOption_; }
    virtual void setAllowRootOption(bool allow) { allowRootOption_ = allow; }
    // Whether the whole disk may be authorised on this release: below 14.8, and from 15.0 up to,
    // but not including, 15.7. Settled at creation.
    bool rootPathAuthIsAvailable() const { return rootPathAuthIsAvailable_; }

    // Starts access from the nearest stored bookmark; false when there is none or it fails.
    virtual bool loadAccess(const std::string& path);
    virtual bool loadAccess(const mac::URL& url);
    // Resolves every stored bookmark and starts access to it; the switcher calls it at launch.
    virtual void loadAllAccessPath();
    // Modal: true when the folder is accessible, already or after the user chose it.
    virtual bool requestAccess(const std::string& path, bool temp);
    virtual bool requestAccess(const mac::URL& url, bool temp);
    // Without blocking: the completion gets the answer on the main thread, at once when no panel
    // is needed.
    virtual void requestAccess(const std::string& path, bool temp, std::function<void(bool)> completion);
    virtual void requestAccess(const mac::URL& url, bool temp, std::function<void(bool)> completion);
    // Removes the entry under the URL's own absolute string (no climbing); started access stays.
    virtual void cancelAccess(const std::string& path);
    virtual void cancelAccess(const mac::URL& url);
    virtual void cancelAllAccess();

    // The pending asynchronous authorisation.
    virtual std::shared_ptr<KZFileAccessOpenPanelModel> openPanelModel() const { return openPanelModel_; }
    virtual void setOpenPanelModel(std::shared_ptr<KZFileAccessOpenPanelModel> model) { openPanelModel_ = std::move(model); }
    // Absent when access already works (it is started on the way); else the configured panel.
    virtual std::shared_ptr<KZFileAccessOpenPanelModel> makeOpenPanelModel(const mac::URL& url);
    // The root-folder button's action: the pending request moves on to "/".
    virtual void authRootPath(const mac::ObjectRef& sender);

    // The texts of the strings table "KZFileAccess", the key itself when missing.
    static std::string localizedString(const std::string& key);

private:
    class Store;
    struct Found {
        mac::Data data;
        std::string key;  // the entry that supplied it
    };

    KZFileAccess();
    // Creates a bookmark of the URL, keeps it in the store unless `tempAuth` and starts access.
    bool saveBookmarkAndStartAccessing(const mac::URL& url, bool tempAuth, Store& store);
    // Once, with the store read for it and written back after.
    bool saveBookmarkAndStartAccessing(const mac::URL& url, bool tempAuth);
    // Resolves a stored bookmark and starts access to its folder: the result of starting, renewing
    // a stale bookmark under the folder's new URL first; absent when it cannot be resolved. An
    // entry that cannot be resolved or is stale is dropped from the store.
    std::optional<bool> accessFromBookmark(const Found& found, Store& store);
    // The nearest stored bookmark's access (algorithm of loadAccess), the store written back after.
    bool accessFromNearestBookmark(const mac::URL& url);
    // The application's name in the panel's texts: looked up once.
    const std::string& appName();

    bool allowRootOption_ = false;
    bool rootPathAuthIsAvailable_;
    std::shared_ptr<KZFileAccessOpenPanelModel> openPanelModel_;
    std::optional<std::string> appName_;
};

}  // namespace kz
