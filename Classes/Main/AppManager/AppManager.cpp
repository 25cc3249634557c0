#include "Main/AppManager/AppManager.h"

#include "AppKit/NSApplication.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessInfo.h"
#include "KZCFNotificationCenter.h"
#include "KZKit/KZRelaunch.h"
#include "KZKit/KZUpdateWindowController.h"
#include "KZKit/NSObject+KZNotification.h"
#include "KZLanguage.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/DisplayManager.h"
#include "Main/AppManager/SwitchReport.h"
#include "Main/NotificationNames.h"
#include "Main/Reporter.h"
#include "ObjC/SharedInstance.h"

namespace zorvo {

MAC_OBJECT_IMPL(AppManager, NSObject)

namespace {
constexpr const char* kConfigKey = "config";
constexpr const char* kAppleLanguagesKey = "AppleLanguages";
// In the environment of an instance that a relaunch started: the raw language type it applies.
constexpr const char* kRelaunchedForLanguage = "ZORVO_RELAUNCHED_FOR_LANGUAGE";

std::string describeHotKey(const Config& config) { return SwitchReport::describe(config.allWindowHotKey()); }
mac::Dictionary hotKeyFields(const std::shared_ptr<kz::KZShortcut>& hotKey) { return SwitchReport::hotKeyFields(hotKey); }

void reportQuit(const std::string& reason, const std::string& text) { Reporter::report("quit", {{"reason", reason}}, "quitting: " + text); }

mac::Dictionary with(mac::Dictionary fields, const std::string& key, mac::Value value) {
    fields.set(key, std::move(value));
    return fields;
}

// The language an instance was started for by a relaunch, so that the rest of a burst of notices
// for the same change does not relaunch it again.
std::optional<kz::LanguageType> relaunchedFor() {
    auto environment = mac::ProcessInfo::processInfo().environment();
    auto it = environment.find(kRelaunchedForLanguage);
    if (it == environment.end() || it->second.empty() || it->second.find_first_not_of("0123456789") != std::string::npos ||
        it->second.size() > 3)
        return std::nullopt;
    int raw = std::stoi(it->second);
    return raw > 255 ? std::nullopt : kz::makeLanguageType(static_cast<std::uint8_t>(raw));
}

// Why the defaults apply at launch: no suite file, a suite file that cannot be read (it stays as it
// is until something is written to the suite), or no settings dictionary in it. With the record's word.
std::pair<std::string, std::string> whyTheDefaults() {
    auto suite = kz::KZUserDefaults::shared()->groupDefaults();
    if (!suite || suite->persistentDomainForName(kZorvoGroupName)) return {"read", "no settings dictionary stored"};
    std::string file = mac::NSUserDefaults::domainFilePath(kZorvoGroupName);
    if (!mac::NSFileManager::defaultManager()->fileExistsAtPath(file)) return {"missing", "no settings file"};
    return {"damaged", "the settings file " + file + " cannot be read"};
}
}  // namespace

void AppManager::quit(const std::string& reason, const std::string& text) {
    reportQuit(reason, text);
    mac::NSApplication::shared()->terminate(nullptr);
}

void AppManager::permissionWindowQuit() {
    kz::KZCFNotificationCenter::shared()->postCFNotification(NSNotificationNameToolAppQuit_Zorvo, std::nullopt);
    reportQuit("permissionWindow", "the user quit from the permission window");
}

// The switcher controller registers it and ends its switches with it.
std::shared_ptr<kz::KZShortcut> AppManager::hotKeyInForce() const { return DisplayManager::shared()->hotKeyInForce(); }

std::shared_ptr<AppManager> AppManager::shared() {
    static const mac::SharedInstance<AppManager> instance([] { return alloc<AppManager>(); });
    return instance.get();
}

std::shared_ptr<Config> AppManager::storedConfig() {
    mac::Value stored = kz::KZUserDefaults::shared()->objectForGroupKey(kConfigKey);
    if (const mac::Dictionary* dictionary = stored.dictionary()) return Config::make(*dictionary);
    return nullptr;
}

void AppManager::loadConfig() {
    auto stored = storedConfig();
    config_ = stored ? stored : Config::make();
    if (stored) {
        Reporter::report("settings", with(hotKeyFields(config_->allWindowHotKey()), "stored", true),
                         "settings loaded from the shared suite: " + describeHotKey(*config_));
        return;
    }
    auto [file, why] = whyTheDefaults();
    Reporter::report("settings", with(with(hotKeyFields(config_->allWindowHotKey()), "stored", false), "file", file),
                     "settings: the defaults (" + why + "): " + describeHotKey(*config_));
}

void AppManager::setup() {
    loadConfig();
    kz::KZUpdateWindowController::installAsUpdateWindowPresenter();
    auto self = this->self<AppManager>();
    std::weak_ptr<AppManager> weak = self;
    kz::addDistributedNotification(self, NSNotificationNamePreferencesConfigChanged_Zorvo, [weak](const auto&) {
        if (auto manager = weak.lock()) manager->reloadConfig();
    });
    kz::addDistributedNotification(self, NSNotificationNameHotkeyChanged_Zorvo, [](const auto&) { AppManager::shared()->reloadHotKey(); });
    kz::addDistributedNotification(self, NSNotificationNamePreferencesAppQuit_Zorvo,
                                   [](const auto&) { quit("preferencesAppQuit", "the preferences application has quit"); });
    kz::addDistributedNotification(self, NSNotificationNameLanguageChanged_Zorvo,
                                   [](const auto&) { AppManager::shared()->relaunchForLanguage(); });
    DisplayManager::shared()->start();
}

void AppManager::reloadConfig() {
    // Only a stored dictionary replaces the settings; the hot key stays registered as it was.
    if (auto stored = storedConfig()) {
        config_ = stored;
        Reporter::report("settingsChanged", with(hotKeyFields(config_->allWindowHotKey()), "stored", true),
                         "settings changed: " + describeHotKey(*config_) + " stored (the hot key in force changes with the hot-key notice)");
    } else {
        Reporter::report("settingsChanged", {{"stored", false}}, "settings changed, but no settings dictionary is stored: the current settings stay");
    }
}

void AppManager::reloadHotKey() {
    Reporter::report("hotKeyChanged", hotKeyFields(config_->allWindowHotKey()), "hot key changed: the settings hold " + describeHotKey(*config_));
    // The settings are not read again: the hot key of the current ones replaces every hot key.
    DisplayManager::shared()->registerHotKey();
}

void AppManager::relaunchForLanguage() {
    auto type = config_->languageType();
    std::string code = kz::KZLanguage::code(type);
    if (relaunching_) {
        Reporter::print("language changed again: the relaunch under way applies it");
        return;
    }
    if (relaunchedFor() == type) {
        Reporter::report("languageUnchanged", {{"languageType", static_cast<int>(type)}},
                         "language changed: this instance was started for " + (code.empty() ? "the system's language" : code) +
                             " already, so it does not relaunch again");
        return;
    }
    auto defaults = kz::KZUserDefaults::shared();
    if (type != kz::LanguageType::followSystem) {
        defaults->setObject(mac::Array{kz::KZLanguage::code(type)}, kAppleLanguagesKey);
        Reporter::report("languageChanged", {{kAppleLanguagesKey, mac::Array{kz::KZLanguage::code(type)}}},
                         "language changed: AppleLanguages is now " + kz::KZLanguage::code(type));
    } else {
        defaults->removeObject(kAppleLanguagesKey);
        Reporter::report("languageChanged", {}, "language changed: AppleLanguages removed, the system's language applies");
    }
    relaunching_ = kz::StartNewInstance({{kRelaunchedForLanguage, std::to_string(static_cast<int>(type))}});
    if (relaunching_) quit("relaunch", "relaunching in the new language");
}

}  // namespace zorvo
