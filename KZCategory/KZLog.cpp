#include "KZLog.h"

#include "Foundation/NSBundle.h"
#include "Foundation/ProcessInfo.h"
#include "KZKit/KZAppInfo.h"
#include "KZKit/String+KZPath.h"
#include "KZLogFormatter.h"
#include "OSLog/NSLog.h"
#include "OSLog/OSLog.h"

namespace kz {

std::atomic<bool> KZ_LOG_RELEASE{false};
std::atomic<bool> KZ_LOG_MORE{false};

namespace {
const char* const kCategory = "KZLog";

std::string logSubsystem() {
    auto bundle = mac::NSBundle::main();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    return identifier ? *identifier : App_Name();
}
}  // namespace

void KZLog(const std::vector<mac::Value>& items, const KZLogStyle& style, const char* file, const char* function, int line) {
    if (!KZ_LOG_RELEASE.load(std::memory_order_relaxed)) return;

    std::string message = KZLogMessage(items);
    if (std::string prefix = style.prefix(); !prefix.empty()) message = prefix + " " + message;

    const bool more = KZ_LOG_MORE.load(std::memory_order_relaxed);
    std::vector<mac::Value> arguments{message};
    if (more) arguments = {message, function ? function : "", line, lastPathComponent(file ? file : "")};

    if (mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({26, 0, 0})) {
        // A new log object for every line: nothing about the destination is kept between calls.
        auto log = mac::OSLog::make(logSubsystem(), kCategory);
        mac::os_log(more ? "%{public}@\n[ %{public}@ 第%{public}d行 ] in %{public}@" : "%{public}@", log, arguments);
    } else {
        mac::NSLog(more ? "%@\n[ %@ 第%d行 ] in %@" : "%@", arguments);
    }
}

}  // namespace kz
