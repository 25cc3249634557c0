#pragma once

#include <optional>

#include "CryptoKit/CryptoKitError.h"
#include "CryptoKit/SymmetricKey.h"
#include "ObjC/Value.h"

namespace mac::AES::GCM {

// The 12-byte nonce of a seal.
class Nonce {
public:
    static constexpr std::size_t size = 12;
    // A fresh nonce from the system's random source.
    Nonce();
    // Failable: only 12 bytes make a nonce.
    static std::optional<Nonce> make(const Data& bytes);
    const Data& bytes() const { return bytes_; }

private:
    explicit Nonce(Data bytes) : bytes_(std::move(bytes)) {}
    Data bytes_;
};

// What a seal gives: nonce, ciphertext (as long as the message) and the 16-byte tag.
struct SealedBox {
    static constexpr std::size_t tagSize = 16;

    Nonce nonce;
    Data ciphertext;
    Data tag;

    // The combined form, nonce · ciphertext · tag; fewer than 28 bytes cannot be one.
    static std::optional<SealedBox> make(const Data& combined, CryptoKitError* error = nullptr);
    Data combined() const;
};

// AES in Galois/Counter mode with a 128-, 192- or 256-bit key; another key size is refused with
// incorrectKeySize. A fresh random nonce when none is given.
std::optional<SealedBox> seal(const Data& message, const SymmetricKey& key, const std::optional<Nonce>& nonce = std::nullopt,
                              const Data& authenticating = {}, CryptoKitError* error = nullptr);
// A box whose tag does not match (a changed byte, another key) fails with authenticationFailure.
std::optional<Data> open(const SealedBox& box, const SymmetricKey& key, const Data& authenticating = {},
                         CryptoKitError* error = nullptr);

}  // namespace mac::AES::GCM
