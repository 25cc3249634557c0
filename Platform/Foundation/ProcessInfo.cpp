#include "Foundation/ProcessInfo.h"

#include <unistd.h>

#include <filesystem>

#include "Sim/Machine.h"

namespace mac {

ProcessInfo& ProcessInfo::processInfo() {
    static ProcessInfo info;
    return info;
}

std::map<std::string, std::string> ProcessInfo::environment() const { return sim::Machine::shared().environment(); }

OperatingSystemVersion ProcessInfo::operatingSystemVersion() const {
    auto v = sim::Machine::shared().osVersion();
    return {v.major, v.minor, v.patch};
}

bool ProcessInfo::isOperatingSystemAtLeastVersion(const OperatingSystemVersion& version) const {
    auto v = sim::Machine::shared().osVersion();
    return v.atLeast(static_cast<int>(version.majorVersion), static_cast<int>(version.minorVersion),
                     static_cast<int>(version.patchVersion));
}

std::int32_t ProcessInfo::processIdentifier() const {
    auto current = sim::Machine::shared().currentProcess();
    return current ? *current : static_cast<std::int32_t>(getpid());
}

std::string ProcessInfo::processName() const {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

}  // namespace mac
