#include "CommonCrypto/CommonCryptor.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace mac {

namespace {

const EVP_CIPHER* cipherFor(std::size_t keyLength, bool ecb) {
    switch (keyLength) {
        case kCCKeySizeAES128: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
        case kCCKeySizeAES192: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
        case kCCKeySizeAES256: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// What the output needs: encryption with padding adds one to sixteen bytes.
std::size_t outputNeeded(CCOperation op, bool padding, std::size_t length) {
    if (op == kCCEncrypt && padding) return (length / kCCBlockSizeAES128 + 1) * kCCBlockSizeAES128;
    return length;
}

}  // namespace

CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength, const void* iv,
                        const void* dataIn, std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
                        std::size_t* dataOutMoved) {
    if (dataOutMoved) *dataOutMoved = 0;
    if (alg != kCCAlgorithmAES) return kCCUnimplemented;
    if ((op != kCCEncrypt && op != kCCDecrypt) || !key || (!dataIn && dataInLength > 0) || !dataOut || dataInLength > INT_MAX - 32)
        return kCCParamError;
    bool padding = options & kCCOptionPKCS7Padding;
    bool ecb = options & kCCOptionECBMode;
    const EVP_CIPHER* cipher = cipherFor(keyLength, ecb);
    if (!cipher) return kCCKeySizeError;
    bool wholeBlocks = dataInLength % kCCBlockSizeAES128 == 0;
    if ((!padding || op == kCCDecrypt) && !wholeBlocks) return kCCAlignmentError;
    std::size_t needed = outputNeeded(op, padding, dataInLength);
    if (dataOutAvailable < needed) {
        if (dataOutMoved) *dataOutMoved = needed;
        return kCCBufferTooSmall;
    }

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) return kCCMemoryFailure;
    const unsigned char zeroIV[kCCBlockSizeAES128] = {};
    const auto* ivBytes = ecb ? nullptr : iv ? static_cast<const unsigned char*>(iv) : zeroIV;
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, static_cast<const unsigned char*>(key), ivBytes, op == kCCEncrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1)
        return kCCMemoryFailure;
    auto* out = static_cast<unsigned char*>(dataOut);
    int written = 0, finished = 0;
    if (dataInLength > 0 &&
        EVP_CipherUpdate(context.get(), out, &written, static_cast<const unsigned char*>(dataIn), static_cast<int>(dataInLength)) != 1)
        return kCCDecodeError;
    if (EVP_CipherFinal_ex(context.get(), out + written, &finished) != 1) return kCCDecodeError;
    if (dataOutMoved) *dataOutMoved = static_cast<std::size_t>(written + finished);
    return kCCSuccess;
}

}  // namespace mac
