#pragma once

#include <string>

namespace kz {

// Starts a new instance of this application ("/usr/bin/open" "-n" with the main bundle's path);
// false, with the reason in `error`, when the child process cannot start.
bool LaunchNewInstance(std::string* error = nullptr);

// As LaunchNewInstance, but a failure prints "重启app失败:" and the error; the caller decides
// whether to terminate.
bool StartNewInstance();

}  // namespace kz
