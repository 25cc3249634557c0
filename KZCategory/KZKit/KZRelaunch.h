#pragma once

#include <map>
#include <string>

namespace kz {

// Starts a new instance of this application ("/usr/bin/open" "-n" with the main bundle's path), with
// this process's environment and `environment` over it, so the new instance can be told why it was
// started; false, with the reason in `error`, when the child process cannot start.
bool LaunchNewInstance(std::string* error = nullptr, const std::map<std::string, std::string>& environment = {});

// As LaunchNewInstance, but a failure prints "重启app失败:" and the error; the caller decides
// whether to terminate.
bool StartNewInstance(const std::map<std::string, std::string>& environment = {});

}  // namespace kz
