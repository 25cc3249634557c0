#include "KZKit/AppEnvironment.h"

#include <array>
#include <sstream>
#include <utility>

#include "Foundation/NSBundle.h"
#include "Foundation/ProcessInfo.h"
#include "KZKit/ChildRun.h"
#include "KZKit/OnceValue.h"
#include "KZLog.h"

namespace kz {

namespace {

constexpr std::array<std::pair<AppEnvironment, const char*>, 6> kRawValues{{
    {AppEnvironment::appStore, "App store"},
    {AppEnvironment::testFlight, "TestFlight"},
    {AppEnvironment::developerID, "Developer ID"},
    {AppEnvironment::adHoc, "Ad Hoc"},
    {AppEnvironment::development, "Development"},
    {AppEnvironment::other, "Other"},
}};

// The signing authorities that select a channel, in the order they are tried: the first two must be
// equal to the authority, the others begin it.
struct AuthorityRule {
    const char* authority;
    bool exact;
    AppEnvironment environment;
};
constexpr std::array<AuthorityRule, 5> kAuthorities{{
    {"Apple Mac OS Application Signing", true, AppEnvironment::appStore},
    {"TestFlight Beta Distribution", true, AppEnvironment::testFlight},
    {"Developer ID Application", false, AppEnvironment::developerID},
    {"Apple Distribution", false, AppEnvironment::adHoc},
    {"Apple Development", false, AppEnvironment::development},
}};

void note(const std::string& message) { KZLog({message}, KZLogStyle::default_(), __FILE__, "detectAppEnvironment", __LINE__); }

// The last matching "Authority" line of the report decides.
AppEnvironment classify(const std::string& report) {
    AppEnvironment result = AppEnvironment::other;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Authority", 0) != 0) continue;
        auto equals = line.rfind('=');
        std::string authority = equals == std::string::npos ? line : line.substr(equals + 1);
        for (const auto& rule : kAuthorities) {
            if (rule.exact ? authority == rule.authority : authority.rfind(rule.authority, 0) == 0) {
                result = rule.environment;
                break;
            }
        }
    }
    return result;
}

AppEnvironment detectAppEnvironment() {
    ChildRun child =
        ChildRun::run("/usr/bin/codesign", {"-dv", "--verbose=4", PathArgument(mac::NSBundle::main()->bundlePath())}, ChildStreams::sharedPipe);
    AppEnvironment result = AppEnvironment::other;
    if (child.launchError) {
        note("Get AppRunningEnvironment error: " + *child.launchError);
    } else {
        std::string report = TrimmedUTF8(child.output, child.outputDropped);
        if (child.status != 0) {
            note("Get AppRunningEnvironment error: " + report);
            return AppEnvironment::other;
        }
        result = classify(report);
    }
    note("当前App的运行环境为：" + rawValue(result));
    return result;
}

}  // namespace

std::string rawValue(AppEnvironment environment) {
    for (const auto& [value, text] : kRawValues)
        if (value == environment) return text;
    return "Other";
}

std::optional<AppEnvironment> makeAppEnvironment(const std::string& raw) {
    for (const auto& [value, text] : kRawValues)
        if (raw == text) return value;
    return std::nullopt;
}

AppEnvironment AppRunningEnvironment() {
    static const OncePerLaunch<AppEnvironment> value;
    return value.get(detectAppEnvironment);
}

bool IsTesting() {
    static const OncePerLaunch<bool> value;
    return value.get([] {
        AppEnvironment environment = AppRunningEnvironment();
        return environment == AppEnvironment::testFlight || environment == AppEnvironment::development;
    });
}

bool AppIsSanbox() {
    static const OncePerLaunch<bool> value;
    return value.get([] { return mac::ProcessInfo::processInfo().environment().count("APP_SANDBOX_CONTAINER_ID") > 0; });
}

}  // namespace kz
