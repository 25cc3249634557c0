#pragma once

#include <cstdint>

namespace mac {

// The status every C framework answers with: 0 for success, a negative or four-character code for
// the failure.
using OSStatus = std::int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;

}  // namespace mac
