#include "Foundation/Warning.h"

#include <cerrno>
#include <cstdio>

namespace mac {

void Warn(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

}  // namespace mac
