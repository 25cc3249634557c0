#include "Foundation/NSLocale.h"

#include <unicode/locid.h>

#include "Foundation/NSUserDefaults.h"

namespace mac {

MAC_OBJECT_IMPL(NSLocale, NSObject)

std::shared_ptr<NSLocale> NSLocale::currentLocale() {
    auto identifier = NSUserDefaults::standardUserDefaults()->stringForKey("AppleLocale");
    return make(identifier && !identifier->empty() ? *identifier : "en_US");
}

std::vector<std::string> NSLocale::preferredLanguages() {
    std::vector<std::string> languages;
    if (auto list = NSUserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages"))
        for (const auto& item : *list)
            if (auto text = item.string()) languages.push_back(*text);
    if (languages.empty()) languages.push_back("en");
    return languages;
}

std::optional<std::string> NSLocale::regionCode() const {
    std::string region = icu::Locale(identifier_.c_str()).getCountry();
    if (region.empty()) return std::nullopt;
    return region;
}

}  // namespace mac
