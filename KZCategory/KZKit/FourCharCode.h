#pragma once

#include <cstdint>
#include <string>

namespace kz {

// A four-character code ("ssvl", "KZHK") as the number the C frameworks take: the text's UTF-8
// bytes shifted in from the right, first to last, so only the last four bytes count; 0 for the
// empty text.
std::uint32_t fourCharCode(const std::string& text);

}  // namespace kz
