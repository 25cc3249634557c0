#pragma once

#include <string>

namespace mac::sim {

// Places every program of `toolsFolder` (the build's "tools" folder) at "/usr/bin/<name>" inside
// the machine's root. A stand-in finds the root it serves from its own location, so each is a hard
// link there (nothing is copied, and a program already linked is left alone); where the root lies on
// another file system, a copy, made again only when the program is newer. False when the machine
// has no root (the real "/usr/bin" is never touched), the folder holds no programs, or placing one
// fails.
bool InstallStandInPrograms(const std::string& toolsFolder);

// Inside a stand-in program: "<root>/usr/bin/<name>" serves the machine whose "/" is <root>, so
// the machine takes that root, and the console user whose home folder HOME names below it (as a
// child started on the machine gets). Run from anywhere else, paths stay real.
void AdoptMachineFromOwnLocation();

}  // namespace mac::sim
