#include "KZKit/KZRelaunch.h"

#include <cstdio>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/Process.h"

namespace kz {

bool StartNewInstance() {
    auto relaunch = mac::Process::make();
    relaunch->setLaunchPath("/usr/bin/open");
    relaunch->setArguments({"-n", mac::NSBundle::main()->bundlePath()});
    std::string error;
    if (relaunch->run(&error)) return true;
    std::printf("重启app失败:%s\n", error.c_str());
    std::fflush(stdout);
    return false;
}

}  // namespace kz
