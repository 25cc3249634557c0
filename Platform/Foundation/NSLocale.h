#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/NSObject.h"

namespace mac {

// A locale by its identifier ("en_US_POSIX", "zh_CN"), read through ICU.
class NSLocale : public NSObject {
    MAC_OBJECT(NSLocale)
public:
    static std::shared_ptr<NSLocale> make(std::string identifier) { return alloc<NSLocale>(std::move(identifier)); }
    // The user's region format: "AppleLocale" of the application's domain, else of the global
    // domain, else "en_US".
    static std::shared_ptr<NSLocale> currentLocale();
    // The user's language order: "AppleLanguages" of the application's domain, else of the global
    // domain, else English.
    static std::vector<std::string> preferredLanguages();

    const std::string& localeIdentifier() const { return identifier_; }
    // The region part ("CN"); absent when the identifier names none.
    std::optional<std::string> regionCode() const;

private:
    explicit NSLocale(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

}  // namespace mac
