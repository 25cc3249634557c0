#include "KZKit/PrintLine.h"

#include <cstdio>

namespace kz {

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace kz
