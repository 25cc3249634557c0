#pragma once

#include <cstdint>

namespace mac {

// Carbon's modifier bits (EventModifiers), as hot keys and key translation take them.
enum : std::uint32_t {
    cmdKey = 0x100,
    shiftKey = 0x200,
    alphaLock = 0x400,
    optionKey = 0x800,
    controlKey = 0x1000,
};

}  // namespace mac
