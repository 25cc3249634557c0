#include "KZKit/KZRelaunch.h"

#include "Foundation/NSBundle.h"
#include "Foundation/Process.h"
#include "KZKit/PrintLine.h"

namespace kz {

bool LaunchNewInstance(std::string* error) {
    auto relaunch = mac::Process::make();
    relaunch->setLaunchPath("/usr/bin/open");
    relaunch->setArguments({"-n", mac::NSBundle::main()->bundlePath()});
    return relaunch->run(error);
}

bool StartNewInstance() {
    std::string error;
    if (LaunchNewInstance(&error)) return true;
    PrintLine("重启app失败:" + error);
    return false;
}

}  // namespace kz
