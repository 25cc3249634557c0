#pragma once

#include <cstdint>

namespace mac {

// The status every C framework answers with: 0 for success, a negative or four-character code for
// the failure.
using OSStatus = std::int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;

// Four-character codes name event classes, parameters, descriptor types and signatures alike.
using FourCharCode = std::uint32_t;
using OSType = FourCharCode;

// A code as the C frameworks write it ('keyb'), spelled without multi-character literals.
constexpr FourCharCode FourCharCodeOf(const char (&code)[5]) {
    return (FourCharCode(static_cast<unsigned char>(code[0])) << 24) | (FourCharCode(static_cast<unsigned char>(code[1])) << 16) |
           (FourCharCode(static_cast<unsigned char>(code[2])) << 8) | FourCharCode(static_cast<unsigned char>(code[3]));
}

}  // namespace mac
