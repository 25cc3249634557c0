#include "KZKit/KZUpdateManager.h"

#include <algorithm>
#include <iostream>
#include <mutex>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "Dispatch/DispatchQueue.h"
#include "ObjC/Date.h"
#include "Foundation/DateFormatter.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLocale.h"
#include "Foundation/NSStringCompare.h"
#include "Foundation/URLSession.h"
#include "Foundation/UnicodeText.h"
#include "Foundation/XMLParser.h"
#include "KZKit/KZAppInfo.h"
#include "KZKit/KZResources.h"
#include "KZKit/KZUpdateLookup.h"
#include "KZUserDefaults.h"
#include "OSLog/LogFormat.h"
#include "ObjC/SharedInstance.h"

namespace kz {

MAC_OBJECT_IMPL(KZUpdateManager, mac::NSObject)

namespace {

std::string localizedString(const std::string& key) { return KitLocalizedString(key, "KZUpdateManager"); }

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> mainBundleInfoText(const std::string& key) {
    auto info = mac::NSBundle::main()->infoDictionary();
    return info ? (*info)[key].stringValue() : std::nullopt;
}

std::mutex presenterMutex;
KZUpdateManager::UpdateWindowPresenter& presenter() {
    static KZUpdateManager::UpdateWindowPresenter installed;
    return installed;
}

// The policy's expiry day starts at midnight in the maker's time zone.
std::optional<mac::Date> expiryDate(const std::string& text) {
    auto formatter = mac::DateFormatter::make();
    formatter->setDateFormat("yyyy-MM-dd");
    formatter->setLocale(mac::NSLocale::make("en_US_POSIX"));
    formatter->setTimeZone(mac::TimeZone::make("Asia/Shanghai"));
    return formatter->date(text);
}

}  // namespace

std::shared_ptr<KZUpdateManager> KZUpdateManager::shared() {
    static const mac::SharedInstance<KZUpdateManager> instance(&make);
    return instance.get();
}

std::shared_ptr<KZUpdateManager> KZUpdateManager::make() { return alloc<KZUpdateManager>(); }

KZUpdateManager::KZUpdateManager() : xmlDelegate_(KZUpdateXMLParserDelegate::make()) {}

void KZUpdateManager::setUpdateWindowPresenter(UpdateWindowPresenter installed) {
    std::lock_guard lock(presenterMutex);
    presenter() = std::move(installed);
}

std::optional<std::string> KZUpdateManager::skippedVersion() { return KZUserDefaults::shared()->string(skipVersionKey); }

void KZUpdateManager::setSkippedVersion(const std::optional<std::string>& version) {
    if (version)
        KZUserDefaults::shared()->setObject(*version, skipVersionKey);
    else
        KZUserDefaults::shared()->removeObject(skipVersionKey);
}

void KZUpdateManager::set(const std::string& appID, const std::optional<std::string>& forceUpdate, bool isSkipEnable) {
    appID_ = appID;
    if (allDigits(appID)) {
        auto region = mac::NSLocale::currentLocale()->regionCode();
        std::string country = region ? mac::LowercaseString(*region) : std::string();
        appStoreUrl_ = std::string("itms-apps://") + appPageHost + "/cn/app/id" + appID;
        appUpdateUrl_ = std::string("https://") + lookupHost + "/lookup?id=" + appID + "&country=" + country + "&entity=desktopSoftware";
        appIntroduceUrl_ = std::string("https://") + webPageHost + "/cn/app/id" + appID;
    } else if (!appID.empty()) {
        appStoreUrl_.reset();
        appUpdateUrl_.reset();
        appIntroduceUrl_.reset();
    }
    forceUpdateUrl_ = forceUpdate;
    isSkipEnable_ = isSkipEnable;
}

void KZUpdateManager::checkForUpdates(bool background) {
    if (!appID_ || appID_->empty()) return;
    auto url = appUpdateUrl_ ? mac::URL::make(*appUpdateUrl_) : std::nullopt;
    if (!url) return;  // no address to ask: the check ends silently
    auto self = this->self<KZUpdateManager>();
    auto task = mac::URLSession::shared()->dataTask(*url, [self, background](auto data, auto, auto error) {
        self->lookupEnded(std::move(data), std::move(error), background);
    });
    task->resume();
}

void KZUpdateManager::lookupEnded(std::optional<mac::Data> data, std::shared_ptr<mac::NSError> error, bool background) {
    if (!data || error) return;
    KZUpdateLookup lookup = KZUpdateLookup::read(*data, mainBundleInfoText("CFBundleShortVersionString"));
    auto self = this->self<KZUpdateManager>();
    switch (lookup.kind) {
        case KZUpdateLookup::Kind::unreadable:
            std::cout << "JSON parsing error: " << lookup.error << std::endl;
            return;
        case KZUpdateLookup::Kind::notAnObject: return;
        case KZUpdateLookup::Kind::nothingNewer:
            if (!background) mac::DispatchQueue::main().async([self] { self->showLatestVersionAlert(); });
            return;
        case KZUpdateLookup::Kind::newer:
            mac::DispatchQueue::main().async([self, lookup, background] {
                self->fetchPolicy(lookup.version, lookup.releaseNotes, lookup.appVersion, background);
            });
            return;
    }
}

void KZUpdateManager::fetchPolicy(std::string version, std::string releaseNotes, std::string appVersion, bool background) {
    if (!forceUpdateUrl_ || forceUpdateUrl_->empty()) return showUpdateWindow(version, releaseNotes, background);
    // A policy address that is no URL is no policy: nothing is sent and the offer stands.
    auto url = mac::URL::make(*forceUpdateUrl_);
    if (!url) return showUpdateWindow(version, releaseNotes, background);
    auto self = this->self<KZUpdateManager>();
    auto task = mac::URLSession::shared()->dataTask(
        *url, [self, version = std::move(version), releaseNotes = std::move(releaseNotes), appVersion = std::move(appVersion), background](
                  std::optional<mac::Data> data, auto, std::shared_ptr<mac::NSError> error) {
            mac::DispatchQueue::main().async([self, data = std::move(data), error, version, releaseNotes, appVersion, background] {
                self->decide(data, error, version, releaseNotes, appVersion, background);
            });
        });
    task->resume();
}

std::optional<KZUpdateXMLModel> KZUpdateManager::readPolicy(const mac::Data& data) {
    // Every parse starts afresh, so nothing of an earlier document carries over.
    xmlDelegate_->setUpdate(KZUpdateXMLModel{});
    xmlDelegate_->setCurrentElement(std::nullopt);
    auto parser = mac::XMLParser::make(data);
    parser->setDelegate(xmlDelegate_);
    parser->parse();
    return xmlDelegate_->update();
}

void KZUpdateManager::decide(const std::optional<mac::Data>& data, const std::shared_ptr<mac::NSError>& error, const std::string& version,
                             const std::string& releaseNotes, const std::string& appVersion, bool background) {
    auto policy = data && !error ? readPolicy(*data) : std::nullopt;
    if (!policy || policy->BundleId != mac::NSBundle::main()->bundleIdentifier())
        return showUpdateWindow(version, releaseNotes, background);
    if (policy->ForceUpdateToTheLatest == true) return showForceUpdateAlert();
    if (policy->MiniVersion && mac::compare(*policy->MiniVersion, appVersion, mac::NSNumericSearch) == mac::NSOrderedDescending)
        return showForceUpdateAlert();
    if (policy->ExpiredDate && !policy->ExpiredDate->empty())
        if (auto expiry = expiryDate(*policy->ExpiredDate); expiry && expiry->timeIntervalSinceReferenceDate < mac::Date::now().timeIntervalSinceReferenceDate)
            return showExpiredAlert();
    if (policy->ExpiredOSVersion && !policy->ExpiredOSVersion->empty() &&
        mac::compare(System_OS_Version(), *policy->ExpiredOSVersion, mac::NSNumericSearch) != mac::NSOrderedAscending)
        return showOSExpiredAlert();
    showUpdateWindow(version, releaseNotes, background);
}

void KZUpdateManager::showUpdateWindow(const std::string& version, const std::string& releaseNotes, bool background) {
    if (background && skippedVersion() == version) return;
    UpdateWindowPresenter show;
    {
        std::lock_guard lock(presenterMutex);
        show = presenter();
    }
    if (!show) return;
    show(version, releaseNotes, background && isSkipEnable_);
    mac::NSApplication::shared()->activate(true);
}

void KZUpdateManager::runBlockingAlert(const std::string& informativeText, const std::string& firstButton) {
    mac::NSApplication::shared()->activate(true);
    auto alert = mac::NSAlert::make();
    alert->setAlertStyle(mac::NSAlertStyleWarning);
    alert->setMessageText(localizedString("Kind tips"));
    alert->setInformativeText(informativeText);
    alert->addButtonWithTitle(firstButton);
    alert->addButtonWithTitle(localizedString("Quit"));
    if (alert->runModal() == mac::NSAlertFirstButtonReturn)
        if (auto url = appStoreUrl_ ? mac::URL::make(*appStoreUrl_) : std::nullopt) mac::NSWorkspace::shared()->openURL(*url);
    mac::NSApplication::shared()->terminate(nullptr);
}

void KZUpdateManager::showForceUpdateAlert() { runBlockingAlert(localizedString("Force Update Tips"), localizedString("Click to update")); }

void KZUpdateManager::showExpiredAlert() {
    runBlockingAlert(mac::LogFormat(localizedString("Expire Tips"), {App_Name()}), localizedString("Click to download"));
}

void KZUpdateManager::showOSExpiredAlert() {
    runBlockingAlert(mac::LogFormat(localizedString("OS Expire Tips"), {App_Name()}), localizedString("Click to update"));
}

void KZUpdateManager::showLatestVersionAlert() {
    mac::NSApplication::shared()->activate(true);
    auto alert = mac::NSAlert::make();
    alert->setAlertStyle(mac::NSAlertStyleWarning);
    alert->setMessageText(localizedString("Kind tips"));
    auto version = mainBundleInfoText("CFBundleShortVersionString");
    alert->setInformativeText(version ? *version + " " + localizedString("Latest version") : localizedString("Latest version"));
    alert->addButtonWithTitle(localizedString("Sure"));
    alert->runModal();
}

}  // namespace kz
