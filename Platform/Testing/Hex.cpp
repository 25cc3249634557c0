#include "Testing/Hex.h"

#include <cstdio>

namespace mac::test {

Data HexData(const std::string& hex) {
    Data bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string HexString(const Data& bytes) {
    std::string hex;
    char pair[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace mac::test
