#include "CryptoKit/SymmetricKey.h"

#include <openssl/rand.h>

#include <cstdlib>

namespace mac {

SymmetricKey::SymmetricKey(SymmetricKeySize size) : bytes_(size.bitCount / 8) {
    // Without randomness no key can be made safely; CryptoKit traps here too.
    if (RAND_bytes(bytes_.data(), static_cast<int>(bytes_.size())) != 1) std::abort();
}

}  // namespace mac
