#pragma once

namespace kz {

// Starts a new instance of this application ("/usr/bin/open" "-n" with the main bundle's path).
// When the child process cannot start, prints "重启app失败:" and the error, and returns false; the
// caller decides whether to terminate.
bool StartNewInstance();

}  // namespace kz
