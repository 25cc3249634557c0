#pragma once

#include <optional>
#include <string>

namespace kz {

// Whether this application draws dark: its effective appearance matches dark aqua before aqua.
bool AppIsDarkTheme();
// Whether the system setting is dark: "AppleInterfaceStyle" of the global defaults domain is a
// text equal to "dark" ignoring case.
bool SystemIsDarkTheme();

// The user's standard folders, tilde expanded; empty when the platform lists none.
std::string DocumentPath();
std::string LibraryPath();
std::string CachePath();
// The main bundle's path of the resource with that name (no type).
std::optional<std::string> BundlePath(const std::string& resourceName);

// The user at the console; absent when nobody is, or when the login window has the console.
std::optional<std::string> GUIUserName();
// The last component of the console user's home folder; absent when GUIUserName is, or when the
// user database has no home folder for the user.
std::optional<std::string> GUIUserDisplayName();

}  // namespace kz
