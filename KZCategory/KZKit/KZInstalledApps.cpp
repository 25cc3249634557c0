#include "KZKit/KZInstalledApps.h"

#include <algorithm>

#include "AppKit/NSWorkspace.h"
#include "Dispatch/DispatchQueue.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSStringCompare.h"
#include "Foundation/ProcessInfo.h"

namespace kz {

namespace {
// Build products of the development tools: never the installed application.
constexpr const char* kBuildFolder = "/Library/Developer/Xcode/";

bool isBuildProduct(const mac::URL& url) { return url.path().find(kBuildFolder) != std::string::npos; }

bool atLeast(std::int64_t major) { return mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({major, 0, 0}); }
}  // namespace

std::optional<mac::URL> AppUrl(const std::string& bundleId) {
    auto workspace = mac::NSWorkspace::shared();
    if (!atLeast(12)) {
        auto url = workspace->URLForApplicationWithBundleIdentifier(bundleId);
        if (!url || isBuildProduct(*url)) return std::nullopt;
        return url;
    }
    struct Copy {
        mac::URL url;
        std::string version;
    };
    std::vector<Copy> copies;
    for (const auto& url : workspace->URLsForApplicationsWithBundleIdentifier(bundleId))
        if (!isBuildProduct(url)) copies.push_back({url, AppVersion(url).value_or("0")});
    // Newest first; equal versions keep the workspace's order.
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return mac::compare(a.version, b.version, mac::NSNumericSearch) == mac::NSOrderedDescending;
    });
    auto inApplications = std::find_if(copies.begin(), copies.end(), [](const Copy& c) { return c.url.path().rfind("/Applications", 0) == 0; });
    if (inApplications != copies.end()) return inApplications->url;
    if (copies.empty()) return std::nullopt;
    return copies.front().url;
}

bool AppIsInstalled(const std::string& bundleId) {
    auto url = AppUrl(bundleId);
    return url && mac::NSFileManager::defaultManager()->fileExistsAtPath(url->path());
}

std::optional<std::string> AppVersion(const std::string& bundleId) {
    auto url = AppUrl(bundleId);
    return url ? AppVersion(*url) : std::nullopt;
}

std::optional<std::string> AppVersion(const mac::URL& appUrl) { return AppInfoValue("CFBundleShortVersionString", appUrl); }

std::optional<std::string> AppInfoValue(const std::string& key, const std::string& bundleId) {
    auto url = AppUrl(bundleId);
    return url ? AppInfoValue(key, *url) : std::nullopt;
}

std::optional<std::string> AppInfoValue(const std::string& key, const mac::URL& appUrl) {
    auto bundle = mac::NSBundle::make(appUrl.path());
    auto info = bundle ? bundle->infoDictionary() : std::nullopt;
    if (!info) return std::nullopt;
    const std::string* text = (*info)[key].string();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool AppIsRunning(const std::string& bundleId) {
    auto apps = mac::NSWorkspace::shared()->runningApplications();
    return std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return app->bundleIdentifier() == bundleId; });
}

void RunAppWithName(const std::string& name, double delay, std::function<void()> success) {
    auto workspace = mac::NSWorkspace::shared();
    auto apps = workspace->runningApplications();
    bool running = std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return app->localizedName() == name; });
    if (!running && !workspace->launchApplication(name)) return;
    if (!success) return;
    if (delay > 0)
        mac::DispatchQueue::main().asyncAfter(delay, std::move(success));
    else
        success();
}

void RunAppWithBundleID(const std::string& bundleId, const std::optional<std::vector<std::string>>& arguments, bool activates,
                        std::function<void(bool)> completion) {
    auto finish = [completion](bool ok) {
        if (completion) completion(ok);
    };
    if (AppIsRunning(bundleId)) return finish(true);
    auto workspace = mac::NSWorkspace::shared();
    if (!atLeast(11)) {
        auto options = activates ? mac::NSWorkspaceLaunchDefault : mac::NSWorkspaceLaunchWithoutActivation;
        return finish(workspace->launchAppWithBundleIdentifier(bundleId, options));
    }
    auto url = workspace->URLForApplicationWithBundleIdentifier(bundleId);
    if (!url) return finish(false);
    auto configuration = mac::NSWorkspaceOpenConfiguration::make();
    configuration->setActivates(activates);
    configuration->setArguments(arguments.value_or(std::vector<std::string>{}));
    workspace->openApplicationAtURL(*url, configuration, [finish](auto app, auto error) {
        bool ok = app && !error;
        mac::DispatchQueue::main().async([finish, ok] { finish(ok); });
    });
}

}  // namespace kz
