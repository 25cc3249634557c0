#pragma once

#include <optional>
#include <string>

#include "CryptoKit/SymmetricKey.h"
#include "ObjC/Value.h"

namespace kz {

// AES of a text's UTF-8 bytes: GCM through CryptoKit, CBC and ECB with PKCS #7 through CommonCrypto.
// Keys and IVs are the caller's; nothing is stored. Failures answer nothing; the CBC and ECB ones
// also print one line to standard output.

// The sealed box's combined form: nonce (12) · ciphertext · tag (16), with a fresh nonce.
std::optional<mac::Data> aesEncrypt(const std::string& text, const mac::SymmetricKey& key);
// The ciphertext alone (whole blocks, at least one); the IV is not included. The key must be 16, 24
// or 32 bytes and the IV one block of 16.
std::optional<mac::Data> aesCBCEncrypt(const std::string& text, const mac::Data& key, const mac::Data& iv);
// The ciphertext (whole blocks, at least one). The key must be 16, 24 or 32 bytes.
std::optional<mac::Data> aesECBEncrypt(const std::string& text, const mac::Data& key);

class AESCrypt {
public:
    AESCrypt() = delete;

    // A combined box (at least 28 bytes) opened with the key, as UTF-8 text.
    static std::optional<std::string> decrypt(const mac::Data& combined, const mac::SymmetricKey& key);
    // The IV (16 bytes) followed by the ciphertext.
    static std::optional<std::string> cbcDecrypt(const mac::Data& data, const mac::Data& key);
    static std::optional<std::string> ecbDecrypt(const mac::Data& data, const mac::Data& key);
};

}  // namespace kz
