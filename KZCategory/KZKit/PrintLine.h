#pragma once

#include <string>

namespace kz {

// One line to standard output, flushed at once: the kit's printed failures ("Error getting alert
// volume: ...", "Error saving bookmark data: ...") reach whoever watches the process as they happen.
void PrintLine(const std::string& line);

}  // namespace kz
