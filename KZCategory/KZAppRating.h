#pragma once

#include <cstdint>
#include <string>

namespace kz {

// The store rating prompt. Call showWith at each launch, on the main thread: it counts the launch in
// the standard defaults (dictionary "KZAppRating": "AppRateFirstLaunchTime", "AppRateExecCount",
// "AppRateLastShowTime") and, once the copy has been launched `minExecCount` times, used for
// `daysSinceFirstLaunch` days and not asked for `daysSinceLastPrompt` days, asks for a rating
// `delayInSeconds` later. It acts only for copies the store installed (the bundle holds a store
// receipt); other copies leave the defaults untouched. Days are 86400 seconds here: the thresholds
// are spans of use, not calendar days.
class KZAppRating {
public:
    static void showWith(const std::string& appID, std::int64_t minExecCount, std::int64_t daysSinceFirstLaunch,
                         std::int64_t daysSinceLastPrompt, double delayInSeconds);

    // The store's host in the write-review link of releases before macOS 15.
    static std::string storeHost();
    static void setStoreHost(std::string host);
};

}  // namespace kz
