#include "KZKit/OS.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "KZKit/KZAppInfo.h"
#include "KZKit/OnceValue.h"

namespace kz {

namespace {

// A decimal integer: an optional sign, then ASCII digits only.
std::optional<std::int64_t> decimal(const std::string& piece) {
    std::size_t digits = piece[0] == '+' || piece[0] == '-' ? 1 : 0;
    if (digits == piece.size() || piece.size() - digits > 18) return std::nullopt;
    for (std::size_t i = digits; i < piece.size(); ++i)
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
    return std::stoll(piece);
}

std::optional<mac::OperatingSystemVersion> parseVersion(const std::string& text) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!piece.empty())
            if (auto number = decimal(piece)) numbers.push_back(*number);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (numbers.empty()) return std::nullopt;
    numbers.resize(std::max<std::size_t>(numbers.size(), 3), 0);
    return mac::OperatingSystemVersion{numbers[0], numbers[1], numbers[2]};
}

auto parts(const mac::OperatingSystemVersion& v) { return std::tie(v.majorVersion, v.minorVersion, v.patchVersion); }

}  // namespace

bool operator==(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b) { return parts(a) == parts(b); }
bool operator<(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b) { return parts(a) < parts(b); }
bool operator<=(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b) { return parts(a) <= parts(b); }
bool operator>(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b) { return parts(a) > parts(b); }
bool operator>=(const mac::OperatingSystemVersion& a, const mac::OperatingSystemVersion& b) { return parts(a) >= parts(b); }

bool OS::is26OrLater() {
    static const OncePerLaunch<bool> value;
    return value.get([] { return mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion({26, 0, 0}); });
}

std::string OS::currentVersion() { return System_OS_Version(); }

bool OS::sameOrLater(const std::string& version) {
    auto v = parseVersion(version);
    return v && mac::ProcessInfo::processInfo().isOperatingSystemAtLeastVersion(*v);
}

bool OS::between(const std::string& min, const std::string& max) {
    auto lower = parseVersion(min), upper = parseVersion(max);
    if (!lower || !upper) return false;
    auto running = mac::ProcessInfo::processInfo().operatingSystemVersion();
    return *lower <= running && running < *upper;
}

}  // namespace kz
