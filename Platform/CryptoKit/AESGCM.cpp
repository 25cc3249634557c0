#include "CryptoKit/AESGCM.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace mac::AES::GCM {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_CIPHER* cipherFor(const SymmetricKey& key) {
    switch (key.bitCount()) {
        case 128: return EVP_aes_128_gcm();
        case 192: return EVP_aes_192_gcm();
        case 256: return EVP_aes_256_gcm();
        default: return nullptr;
    }
}

template <class T>
std::optional<T> fail(CryptoKitError* error, CryptoKitError why) {
    if (error) *error = why;
    return std::nullopt;
}

// Starts a context for one seal or open; empty when OpenSSL refuses.
CipherContext start(const EVP_CIPHER* cipher, const SymmetricKey& key, const Nonce& nonce, bool encrypt, const Data& authenticating) {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int ignored = 0;
    if (!context || authenticating.size() > INT_MAX ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key.bytes().data(), nonce.bytes().data(), encrypt ? 1 : 0) != 1 ||
        (!authenticating.empty() && EVP_CipherUpdate(context.get(), nullptr, &ignored, authenticating.data(),
                                                     static_cast<int>(authenticating.size())) != 1))
        return CipherContext(nullptr, &EVP_CIPHER_CTX_free);
    return context;
}

// Runs the text through the context; false when OpenSSL refuses.
bool update(EVP_CIPHER_CTX* context, const Data& in, Data& out) {
    if (in.size() > INT_MAX) return false;
    out.resize(in.size());
    int written = 0;
    return in.empty() || (EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1 &&
                          static_cast<std::size_t>(written) == in.size());
}

}  // namespace

Nonce::Nonce() : bytes_(size) {
    // Without randomness no nonce can be made safely; CryptoKit traps here too.
    if (RAND_bytes(bytes_.data(), static_cast<int>(size)) != 1) std::abort();
}

std::optional<Nonce> Nonce::make(const Data& bytes) {
    if (bytes.size() != size) return std::nullopt;
    return Nonce(bytes);
}

std::optional<SealedBox> SealedBox::make(const Data& combined, CryptoKitError* error) {
    if (combined.size() < Nonce::size + tagSize) return fail<SealedBox>(error, CryptoKitError::incorrectParameterSize);
    auto nonce = Nonce::make(Data(combined.begin(), combined.begin() + Nonce::size));
    return SealedBox{*nonce, Data(combined.begin() + Nonce::size, combined.end() - tagSize), Data(combined.end() - tagSize, combined.end())};
}

Data SealedBox::combined() const {
    Data out = nonce.bytes();
    out.insert(out.end(), ciphertext.begin(), ciphertext.end());
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

std::optional<SealedBox> seal(const Data& message, const SymmetricKey& key, const std::optional<Nonce>& nonce, const Data& authenticating,
                              CryptoKitError* error) {
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher) return fail<SealedBox>(error, CryptoKitError::incorrectKeySize);
    SealedBox box{nonce.value_or(Nonce()), {}, Data(SealedBox::tagSize)};
    CipherContext context = start(cipher, key, box.nonce, true, authenticating);
    unsigned char tail[EVP_MAX_BLOCK_LENGTH];
    int ignored = 0;
    if (!context || !update(context.get(), message, box.ciphertext) || EVP_EncryptFinal_ex(context.get(), tail, &ignored) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, SealedBox::tagSize, box.tag.data()) != 1)
        return fail<SealedBox>(error, CryptoKitError::underlyingCoreCryptoError);
    return box;
}

std::optional<Data> open(const SealedBox& box, const SymmetricKey& key, const Data& authenticating, CryptoKitError* error) {
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher) return fail<Data>(error, CryptoKitError::incorrectKeySize);
    if (box.tag.size() != SealedBox::tagSize) return fail<Data>(error, CryptoKitError::incorrectParameterSize);
    CipherContext context = start(cipher, key, box.nonce, false, authenticating);
    Data message;
    Data tag = box.tag;
    if (!context || !update(context.get(), box.ciphertext, message) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, SealedBox::tagSize, tag.data()) != 1)
        return fail<Data>(error, CryptoKitError::underlyingCoreCryptoError);
    unsigned char tail[EVP_MAX_BLOCK_LENGTH];
    int ignored = 0;
    if (EVP_DecryptFinal_ex(context.get(), tail, &ignored) != 1) return fail<Data>(error, CryptoKitError::authenticationFailure);
    return message;
}

}  // namespace mac::AES::GCM
