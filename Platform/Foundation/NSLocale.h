#pragma once

#include <string>
#include <vector>

namespace mac {

class NSLocale {
public:
    // The user's language order: "AppleLanguages" of the application's domain, else of the global
    // domain, else English.
    static std::vector<std::string> preferredLanguages();
};

}  // namespace mac
