#pragma once

#include <optional>
#include <string>

namespace mac {

// A time zone by its identifier ("Asia/Shanghai"), as ICU's zone database knows it.
class TimeZone {
public:
    // Failable: an identifier the database does not know gives nothing.
    static std::optional<TimeZone> make(const std::string& identifier);

    const std::string& identifier() const { return identifier_; }

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

}  // namespace mac
