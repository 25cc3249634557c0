#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"

namespace mac {

// A bundle over a real folder (through the machine's root): "X.app/Contents/{Info.plist,
// Resources/...}" or a flat folder with Info.plist and resources at its top. Strings tables are
// property-list .strings files in "<language>.lproj" folders.
class NSBundle : public NSObject {
    MAC_OBJECT(NSBundle)
public:
    // Empty when the path is not a folder.
    static std::shared_ptr<NSBundle> make(const std::string& macPath);
    // The main bundle: the one set by setMain, else the bundle around this executable. A machine
    // reset forgets the one set.
    static std::shared_ptr<NSBundle> main();
    static void setMain(std::shared_ptr<NSBundle> bundle);

    const std::string& bundlePath() const { return path_; }
    URL bundleURL() const { return URL::fileURL(path_, true); }
    std::optional<std::string> bundleIdentifier() const;
    // Absent when the bundle has no readable Info.plist holding a dictionary.
    std::optional<Dictionary> infoDictionary() const;
    // The InfoPlist.strings of the preferred localisation; absent when there is none.
    std::optional<Dictionary> localizedInfoDictionary() const;
    // Localised value first, then the plain one.
    Value objectForInfoDictionaryKey(const std::string& key) const;

    std::string resourcePath() const;
    std::string privateFrameworksPath() const;
    std::string executablePath() const;
    // Where the store keeps the receipt of a copy it installed: "Contents/_MASReceipt/receipt", whether
    // or not the file is there. Absent for a bundle without a Contents folder.
    std::optional<URL> appStoreReceiptURL() const;
    // Looks in the resources folder (optionally a subfolder), then in the preferred localisation's folder.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type = "",
                                               const std::string& subdirectory = "") const;

    // The localisations the bundle ships ("en", "zh-Hans", ...), from its .lproj folders.
    std::vector<std::string> localizations() const;
    // The bundle's localisations matched against the user's language order; the development
    // region ("en" when unset) when none matches.
    std::vector<std::string> preferredLocalizations() const;
    // The text for `key` in `table` ("Localizable" when empty). A missing entry gives `value`, or the
    // key itself when `value` is empty.
    std::string localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const;

private:
    explicit NSBundle(std::string path) : path_(std::move(path)) {}
    std::string contentsPath() const;
    const std::optional<Dictionary>& stringsTable(const std::string& localization, const std::string& table) const;

    std::string path_;
    mutable std::mutex mutex_;
    mutable bool infoLoaded_ = false;
    mutable std::optional<Dictionary> info_;
    mutable std::map<std::string, std::optional<Dictionary>> tables_;
    mutable std::optional<std::vector<std::string>> localizations_;
};

}  // namespace mac
