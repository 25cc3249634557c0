#pragma once

#include <string>

namespace mac {

// One line on standard error, after the program's name ("ZorvoTool: ..."), for what the person
// running the program should know although nothing failed for the caller: a damaged file kept
// aside, the session bus lost or found again.
void Warn(const std::string& text);

}  // namespace mac
