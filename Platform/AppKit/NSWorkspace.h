#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "AppKit/NSWorkspaceNotifications.h"
#include "AppKit/NSWorkspaceOpenConfiguration.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNotificationCenter.h"
#include "ObjC/NSObject.h"
#include "ObjC/URL.h"

namespace mac {

// Posted on the workspace centre with the workspace as object and the application under
// NSWorkspaceApplicationKey.
inline constexpr const char* NSWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* NSWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* NSWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* NSWorkspaceDidHideApplicationNotification = "NSWorkspaceDidHideApplicationNotification";
inline constexpr const char* NSWorkspaceDidUnhideApplicationNotification = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr const char* NSWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

enum NSWorkspaceLaunchOptions : std::uint64_t {
    NSWorkspaceLaunchWithoutActivation = 0x00000200,
    NSWorkspaceLaunchDefault = 0x00010000,
    NSWorkspaceLaunchNewInstance = 0x00080000,
    NSWorkspaceLaunchAndHide = 0x00100000,
};

// The machine's applications as Launch Services and the window server know them. Running
// applications can be observed by key-value observing of "runningApplications": the changes come
// on the main thread whenever an application starts or quits, as macOS sends them: an insertion
// carrying only the started application, a removal carrying only the quit one, each with its index.
// Processes that are no applications (the window server) are not listed.
class NSWorkspace : public NSObject {
    MAC_OBJECT(NSWorkspace)
public:
    static std::shared_ptr<NSWorkspace> shared();

    std::shared_ptr<NSNotificationCenter> notificationCenter() const { return NSNotificationCenter::workspaceCenter(); }

    // In launch order, from the machine's processes.
    std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const;
    std::shared_ptr<NSRunningApplication> frontmostApplication() const;

    // Every registered bundle whose Info.plist names the identifier (compared ignoring case, as
    // Launch Services does), in registration order. Available from macOS 12: empty before.
    std::vector<URL> URLsForApplicationsWithBundleIdentifier(const std::string& bundleIdentifier) const;
    // The preferred copy: the first one registered.
    std::optional<URL> URLForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const;

    // Starts (or brings forward, when it runs) the registered application with that name: a bundle
    // path, or a bundle's file name with or without ".app". False when none is found or it fails to start.
    bool launchApplication(const std::string& appName);
    bool launchAppWithBundleIdentifier(const std::string& bundleIdentifier, std::uint64_t options);

    using OpenApplicationCompletion = std::function<void(std::shared_ptr<NSRunningApplication>, std::shared_ptr<NSError>)>;
    // Opens the application bundle at the URL on a global queue, and calls the completion there:
    // the running instance when it runs already, else the new one; an error when it cannot start.
    void openApplicationAtURL(const URL& applicationURL, const std::shared_ptr<NSWorkspaceOpenConfiguration>& configuration,
                              OpenApplicationCompletion completion);
    // An application bundle starts or comes forward; an existing file and a link with a handler on
    // this machine open. False for anything else.
    bool openURL(const URL& url);
    // What openURL has opened since the machine was last reset, in order.
    std::vector<URL> openedURLs() const;
    // Shows the files selected in Finder windows: the existing ones are revealed (in order, kept
    // since the machine was last reset); missing files are left out.
    void activateFileViewerSelectingURLs(const std::vector<URL>& fileURLs);
    std::vector<URL> revealedURLs() const;
    // Hears every URL that openURL or openApplicationAtURL opened, on the opening thread.
    void setOpenObserver(std::function<void(const URL&)> observer);

private:
    NSWorkspace() = default;
    void didOpen(const URL& url);
    void processChanged(const std::string& change, const std::shared_ptr<NSRunningApplication>& app, const sim::Process& process);
    // Keeps the observed list in step with a start or a quit, announcing the change when there is one.
    void updateObserved(const std::shared_ptr<NSRunningApplication>& app, bool launched);
    // Brings a running copy of the bundle forward or starts a new one; the process identifier.
    std::optional<std::int32_t> startBundle(const std::string& bundlePath, const std::vector<std::string>& arguments, bool activate,
                                            bool newInstance);
    Array runningApplicationsValue() const;

    mutable std::mutex mutex_;
    std::function<void(const URL&)> openObserver_;
    // What key-value observers last saw, so a change reports the list from before it.
    std::vector<std::shared_ptr<NSRunningApplication>> observed_;
    std::vector<URL> opened_;
    std::vector<URL> revealed_;
};

}  // namespace mac
