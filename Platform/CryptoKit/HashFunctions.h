#pragma once

#include <array>
#include <cstdint>

#include "ObjC/Value.h"

namespace mac {

// CryptoKit's hash functions over OpenSSL's digests. A digest is its bytes, in digest order.
using SHA256Digest = std::array<std::uint8_t, 32>;
using MD5Digest = std::array<std::uint8_t, 16>;

struct SHA256 {
    static SHA256Digest hash(const Data& data);
};

namespace Insecure {
// Kept for compatibility with old formats; not for security.
struct MD5 {
    static MD5Digest hash(const Data& data);
};
}  // namespace Insecure

}  // namespace mac
