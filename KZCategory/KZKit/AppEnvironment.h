#pragma once

#include <optional>
#include <string>

namespace kz {

// How the running copy of the application was distributed, told by the signing authority of its
// bundle's code signature.
enum class AppEnvironment { appStore, testFlight, developerID, adHoc, development, other };

// "App store", "TestFlight", "Developer ID", "Ad Hoc", "Development", "Other".
std::string rawValue(AppEnvironment environment);
// An exact, case-sensitive match of one of the six texts.
std::optional<AppEnvironment> makeAppEnvironment(const std::string& rawValue);

// The channel of the running copy, read once per launch with "/usr/bin/codesign -dv --verbose=4"
// on the main bundle (the first read waits for it); every failure gives `other`.
AppEnvironment AppRunningEnvironment();
// The copy came through TestFlight or is a development build.
bool IsTesting();
// The environment holds "APP_SANDBOX_CONTAINER_ID", whatever its value; read once per launch.
bool AppIsSanbox();

}  // namespace kz
