#include "Foundation/NSLocale.h"

#include "Foundation/NSUserDefaults.h"

namespace mac {

std::vector<std::string> NSLocale::preferredLanguages() {
    std::vector<std::string> languages;
    if (auto list = NSUserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages"))
        for (const auto& item : *list)
            if (auto text = item.string()) languages.push_back(*text);
    if (languages.empty()) languages.push_back("en");
    return languages;
}

}  // namespace mac
