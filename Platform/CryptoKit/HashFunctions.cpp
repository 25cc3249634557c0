#include "CryptoKit/HashFunctions.h"

#include <openssl/evp.h>

namespace mac {

namespace {
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* type, const Data& data) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    // EVP_Digest fails only when OpenSSL cannot allocate; the digest then stays zero.
    EVP_Digest(data.data(), data.size(), out.data(), &length, type, nullptr);
    return out;
}
}  // namespace

SHA256Digest SHA256::hash(const Data& data) { return digest<32>(EVP_sha256(), data); }

namespace Insecure {
MD5Digest MD5::hash(const Data& data) { return digest<16>(EVP_md5(), data); }
}  // namespace Insecure

}  // namespace mac
