#include "KZKit/KZAppInfo.h"

#include <optional>

#include "Foundation/NSBundle.h"
#include "Foundation/ProcessInfo.h"
#include "KZKit/OnceValue.h"
#include "ObjC/SharedInstance.h"

namespace kz {

namespace {
// Computed once per machine: a fresh machine is a fresh application.
struct AppInfoValues {
    OnceValue<std::string> version, buildNumber, name, bundleId, osVersion;
};

std::shared_ptr<AppInfoValues> values() {
    static const mac::SharedInstance<AppInfoValues> instance([] { return std::make_shared<AppInfoValues>(); });
    return instance.get();
}

std::optional<std::string> textIn(const std::optional<mac::Dictionary>& dictionary, const std::string& key) {
    if (!dictionary) return std::nullopt;
    const std::string* text = (*dictionary)[key].string();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string mainInfoText(const std::string& key) {
    auto bundle = mac::NSBundle::main();
    return bundle ? textIn(bundle->infoDictionary(), key).value_or("") : "";
}
}  // namespace

std::string APP_Version() {
    return values()->version.get([] { return mainInfoText("CFBundleShortVersionString"); });
}

std::string APP_Build_Number() {
    return values()->buildNumber.get([] { return mainInfoText("CFBundleVersion"); });
}

std::string App_Name() {
    return values()->name.get([]() -> std::string {
        auto bundle = mac::NSBundle::main();
        if (!bundle) return {};
        auto localized = bundle->localizedInfoDictionary();
        auto plain = bundle->infoDictionary();
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
            for (const auto* dictionary : {&localized, &plain})
                if (auto text = textIn(*dictionary, key)) return *text;
        return {};
    });
}

std::string Bundle_Id() {
    return values()->bundleId.get([] {
        auto bundle = mac::NSBundle::main();
        return bundle ? bundle->bundleIdentifier().value_or("") : "";
    });
}

std::string System_OS_Version() {
    return values()->osVersion.get([] {
        auto v = mac::ProcessInfo::processInfo().operatingSystemVersion();
        return std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion) + "." + std::to_string(v.patchVersion);
    });
}

}  // namespace kz
