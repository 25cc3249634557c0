#include "KZKit/KZRelaunch.h"

#include "Foundation/NSBundle.h"
#include "Foundation/Process.h"
#include "Foundation/ProcessInfo.h"
#include "KZKit/ChildRun.h"
#include "KZKit/PrintLine.h"

namespace kz {

bool LaunchNewInstance(std::string* error, const std::map<std::string, std::string>& environment) {
    auto relaunch = mac::Process::make();
    relaunch->setLaunchPath("/usr/bin/open");
    relaunch->setArguments({"-n", PathArgument(mac::NSBundle::main()->bundlePath())});
    if (!environment.empty()) {
        auto inherited = mac::ProcessInfo::processInfo().environment();
        for (const auto& [name, value] : environment) inherited[name] = value;
        relaunch->setEnvironment(inherited);
    }
    return relaunch->run(error);
}

bool StartNewInstance(const std::map<std::string, std::string>& environment) {
    std::string error;
    if (LaunchNewInstance(&error, environment)) return true;
    PrintLine("重启app失败:" + error);
    return false;
}

}  // namespace kz
