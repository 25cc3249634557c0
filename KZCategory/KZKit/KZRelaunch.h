#pragma once

#include <map>
#include <string>

namespace kz {

// Starts a new instance of this application ("/usr/bin/open" "-n" with the main bundle's path), with
// this process's environment and `environment` over it, so the new instance can be told why it was
// started. When the child process cannot start, prints "重启app失败:" and the error, and returns
// false; the caller decides whether to terminate.
bool StartNewInstance(const std::map<std::string, std::string>& environment = {});

}  // namespace kz
