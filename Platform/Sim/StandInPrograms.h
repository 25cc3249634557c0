#pragma once

#include <string>

namespace mac::sim {

// Places every program of `toolsFolder` (the build's "tools" folder) at "/usr/bin/<name>" inside
// the machine's root. They are copies, not links: a stand-in finds the root it serves from its own
// location. False when the machine has no root (the real "/usr/bin" is never touched), the folder
// holds no programs, or a copy fails.
bool InstallStandInPrograms(const std::string& toolsFolder);

}  // namespace mac::sim
