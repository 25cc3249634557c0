#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kz {

// Starting other programs. The waiting runners return once the child has ended, on the caller's
// thread; all of them report what went wrong through the kit's log (silent while logging is off)
// and their results, never by throwing.

// Starts a new instance of this application ("/usr/bin/open" "-n" with the main bundle's path),
// then asks the application to terminate, whether or not the new instance starts.
void RestartApp();
// Opens the link through the workspace; false for a text that is no link or a link nothing opens.
bool OpenUrl(const std::string& link);
// Opens the path with "/usr/bin/open" and waits; true when it exits with status 0. The path reaches
// the program as a path, even one that starts with "-".
bool OpenFilePath(const std::string& path);
// Runs the command line with "/bin/bash" "-c"; `argus` become the shell's positional parameters, the
// first as its script name. The trimmed standard output (empty when it is not UTF-8) when the shell
// exits with status 0, else nothing.
std::optional<std::string> ExecuteCMD(const std::string& commandLine, const std::optional<std::vector<std::string>>& argus = std::nullopt);
// Runs the executable with exactly the arguments; answers as ExecuteCMD does.
std::optional<std::string> ExecuteCustomCMD(const std::string& path, const std::vector<std::string>& argus);

}  // namespace kz
