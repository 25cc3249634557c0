#pragma once

#include <cstddef>
#include <cstdint>

namespace mac {

// CommonCrypto's one-shot symmetric cipher, over OpenSSL's EVP ciphers. Only AES is available here.

using CCCryptorStatus = std::int32_t;
inline constexpr CCCryptorStatus kCCSuccess = 0;
inline constexpr CCCryptorStatus kCCParamError = -4300;
inline constexpr CCCryptorStatus kCCBufferTooSmall = -4301;
inline constexpr CCCryptorStatus kCCMemoryFailure = -4302;
inline constexpr CCCryptorStatus kCCAlignmentError = -4303;
inline constexpr CCCryptorStatus kCCDecodeError = -4304;
inline constexpr CCCryptorStatus kCCUnimplemented = -4305;
inline constexpr CCCryptorStatus kCCKeySizeError = -4310;

using CCOperation = std::uint32_t;
inline constexpr CCOperation kCCEncrypt = 0;
inline constexpr CCOperation kCCDecrypt = 1;

using CCAlgorithm = std::uint32_t;
inline constexpr CCAlgorithm kCCAlgorithmAES = 0;

using CCOptions = std::uint32_t;
inline constexpr CCOptions kCCOptionPKCS7Padding = 0x0001;
inline constexpr CCOptions kCCOptionECBMode = 0x0002;

inline constexpr std::size_t kCCKeySizeAES128 = 16;
inline constexpr std::size_t kCCKeySizeAES192 = 24;
inline constexpr std::size_t kCCKeySizeAES256 = 32;
inline constexpr std::size_t kCCBlockSizeAES128 = 16;

// Encrypts or decrypts `dataIn` into `dataOut` in CBC mode (ECB with kCCOptionECBMode), with PKCS #7
// block completion when asked. The key is 16, 24 or 32 bytes (else kCCKeySizeError); the IV is one
// block read from `iv`, all zeroes when it is null, and unused in ECB mode. `dataOutMoved` gets the
// bytes written, or the bytes needed when the answer is kCCBufferTooSmall. Without padding the input
// must be whole blocks (kCCAlignmentError); a decryption whose padding does not check out gives
// kCCDecodeError.
CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key, std::size_t keyLength, const void* iv,
                        const void* dataIn, std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
                        std::size_t* dataOutMoved);

}  // namespace mac
