#include "KZAppRating.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "AppKit/NSWorkspace.h"
#include "Dispatch/DispatchQueue.h"
#include "ObjC/Date.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "KZKit/OS.h"
#include "ObjC/SharedInstance.h"
#include "StoreKit/SKStoreReviewController.h"

namespace kz {

namespace {

constexpr const char* kRatingKey = "KZAppRating";
constexpr const char* kFirstLaunchTime = "AppRateFirstLaunchTime";
constexpr const char* kExecCount = "AppRateExecCount";
constexpr const char* kLastShowTime = "AppRateLastShowTime";
constexpr double kSecondsPerDay = 86400;
constexpr const char* kDefaultStoreHost = "apps.apple.com";

// The store host setting, process-wide: a fresh machine starts from the default.
struct StoreHost {
    std::mutex mutex;
    std::string host = kDefaultStoreHost;
};

std::shared_ptr<StoreHost> storeHostSetting() {
    static const mac::SharedInstance<StoreHost> instance([] { return std::make_shared<StoreHost>(); });
    return instance.get();
}

bool hasStoreReceipt() {
    auto bundle = mac::NSBundle::main();
    auto receipt = bundle ? bundle->appStoreReceiptURL() : std::nullopt;
    bool isDirectory = false;
    return receipt && mac::NSFileManager::defaultManager()->fileExistsAtPath(receipt->path(), &isDirectory) && !isDirectory;
}

// The launches a stored count stands for: one that is no integer, or a negative one, counts as none.
std::int64_t launchesCounted(const mac::Value& stored) { return std::max<std::int64_t>(stored.exactly<std::int64_t>().value_or(0), 0); }

void store(const mac::Dictionary& rating) {
    auto defaults = mac::NSUserDefaults::standardUserDefaults();
    defaults->setObject(rating, kRatingKey);
    defaults->synchronize();
}

void prompt(mac::Dictionary rating, double decisionTime, double delay, const std::string& appID) {
    rating.set(kLastShowTime, decisionTime + delay);
    rating.set(kExecCount, 0);
    store(rating);
    if (OS::sameOrLater("15.0")) {
        mac::SKStoreReviewController::requestReview();
        return;
    }
    if (auto link = mac::URL::make("itms-apps://" + KZAppRating::storeHost() + "/app/id" + appID + "?action=write-review"))
        mac::NSWorkspace::shared()->openURL(*link);
}

}  // namespace

void KZAppRating::showWith(const std::string& appID, std::int64_t minExecCount, std::int64_t daysSinceFirstLaunch,
                           std::int64_t daysSinceLastPrompt, double delayInSeconds) {
    if (!hasStoreReceipt()) return;
    mac::Dictionary rating = mac::NSUserDefaults::standardUserDefaults()->dictionaryForKey(kRatingKey).value_or(mac::Dictionary{});

    double firstLaunch = rating[kFirstLaunchTime].exactly<double>().value_or(0);
    if (firstLaunch == 0) {
        firstLaunch = mac::Date::now().timeIntervalSince1970();
        rating.set(kFirstLaunchTime, firstLaunch);
    }
    std::int64_t count = launchesCounted(rating[kExecCount]);
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
    rating.set(kExecCount, count);
    store(rating);

    if (count < minExecCount) return;
    double now = mac::Date::now().timeIntervalSince1970();
    if (static_cast<double>(daysSinceFirstLaunch) * kSecondsPerDay > now - firstLaunch) return;
    auto lastShow = rating[kLastShowTime].exactly<double>();
    if (lastShow && *lastShow > 0 && static_cast<double>(daysSinceLastPrompt) * kSecondsPerDay > now - *lastShow) return;
    mac::DispatchQueue::main().asyncAfter(delayInSeconds, [rating, now, delayInSeconds, appID] { prompt(rating, now, delayInSeconds, appID); });
}

std::string KZAppRating::storeHost() {
    auto setting = storeHostSetting();
    std::lock_guard lock(setting->mutex);
    return setting->host;
}

void KZAppRating::setStoreHost(std::string host) {
    auto setting = storeHostSetting();
    std::lock_guard lock(setting->mutex);
    setting->host = std::move(host);
}

}  // namespace kz
