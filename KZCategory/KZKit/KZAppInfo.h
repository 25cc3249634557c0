#pragma once

#include <string>

namespace kz {

// Facts about this application and the system, each worked out once on first use and then kept.
// A reset of the simulated machine stands for a new launch and forgets them.

// "CFBundleShortVersionString" of the main bundle; empty when it is missing or not a text.
std::string APP_Version();
// "CFBundleVersion" of the main bundle; empty when it is missing or not a text.
std::string APP_Build_Number();
// The first text among "CFBundleDisplayName" (localised, then plain) and "CFBundleName" (localised,
// then plain); empty when none is.
std::string App_Name();
// The main bundle's identifier; empty when it has none.
std::string Bundle_Id();
// The running system's release as "major.minor.patch", e.g. "15.0.0".
std::string System_OS_Version();

}  // namespace kz
