#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

// One entry of the user database, as getpwnam(3) and getpwuid(3) give it.
struct Passwd {
    std::string name;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::optional<std::string> home;  // absent: the entry has no home folder
};

// The machine's users; absent for an unknown user.
std::optional<Passwd> getpwnam(const std::string& name);
std::optional<Passwd> getpwuid(std::uint32_t uid);

}  // namespace mac
