#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

// One record of the user database, as getpwuid gives it.
struct PasswordEntry {
    std::string name;
    std::uint32_t uid = 0;
    std::optional<std::string> home;  // absent: the record names no home folder
};

// The user this process runs as: the console user's id (501 when nobody is logged in).
std::uint32_t ProcessUserID();
// The machine's record of that user id; absent when there is none.
std::optional<PasswordEntry> UserRecord(std::uint32_t uid);

}  // namespace mac
