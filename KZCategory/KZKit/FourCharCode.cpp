#include "KZKit/FourCharCode.h"

namespace kz {

std::uint32_t fourCharCode(const std::string& text) {
    std::uint32_t code = 0;
    for (unsigned char byte : text) code = (code << 8) + byte;
    return code;
}

}  // namespace kz
