#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace mac {

struct OperatingSystemVersion {
    std::int64_t majorVersion = 0, minorVersion = 0, patchVersion = 0;
};

// This process as Foundation describes it; the system release comes from the simulated machine.
class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    std::map<std::string, std::string> environment() const;
    OperatingSystemVersion operatingSystemVersion() const;
    bool isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const;
    std::int32_t processIdentifier() const;
    std::string processName() const;

private:
    ProcessInfo() = default;
};

}  // namespace mac
