/*
 * Tests AES through CCCrypt with known answers and with each failure status. crypt() makes one
 * call into an output buffer of a chosen size. It returns the status, the output cut to the
 * reported length, and that length, so table cases can vary the key, input, options and room.
 */
#include "CommonCrypto/CommonCryptor.h"

#include <gtest/gtest.h>

#include "Testing/Hex.h"

using namespace mac;
using test::HexData;
using test::HexString;

namespace {

struct Outcome {
    CCCryptorStatus status;
    Data bytes;
    std::size_t moved;
};

Outcome crypt(CCOperation op, CCOptions options, const Data& key, const Data* iv, const Data& in, std::size_t room) {
    Data out(room);
    // Preset to a non-zero value, so the check near the end shows that CCCrypt writes the size
    // itself, even on failure.
    std::size_t moved = 12345;
    CCCryptorStatus status = CCCrypt(op, kCCAlgorithmAES, options, key.data(), key.size(), iv ? iv->data() : nullptr, in.data(),
                                     in.size(), out.data(), out.size(), &moved);
    out.resize(status == kCCSuccess ? moved : 0);
    return {status, out, moved};
}

const Data kKey = HexData("2b7e151628aed2a6abf7158809cf4f3c");
const Data kIV = HexData("000102030405060708090a0b0c0d0e0f");
const Data kBlock = HexData("6bc1bee22e409f96e93d7e117393172a");

}  // namespace

TEST(CommonCryptor, KnownAnswersOfNIST) {
    // NIST SP 800-38A, first blocks of F.2.1 (CBC) and F.1.1 (ECB), without padding.
    EXPECT_EQ(HexString(crypt(kCCEncrypt, 0, kKey, &kIV, kBlock, 16).bytes), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(HexString(crypt(kCCEncrypt, kCCOptionECBMode, kKey, nullptr, kBlock, 16).bytes), "3ad77bb40d7a3660a89ecaf32466ef97");
    EXPECT_EQ(crypt(kCCDecrypt, 0, kKey, &kIV, HexData("7649abac8119b246cee98e9b12e9197d"), 16).bytes, kBlock);
    // With padding a whole block of 16s follows.
    Outcome padded = crypt(kCCEncrypt, kCCOptionPKCS7Padding, kKey, &kIV, kBlock, 64);
    ASSERT_EQ(padded.status, kCCSuccess);
    EXPECT_EQ(padded.bytes.size(), 32u);
    EXPECT_EQ(HexString(Data(padded.bytes.begin(), padded.bytes.begin() + 16)), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(crypt(kCCDecrypt, kCCOptionPKCS7Padding, kKey, &kIV, padded.bytes, 32).bytes, kBlock);
    // No IV in CBC means all zeroes.
    Data zeroIV(16, 0);
    EXPECT_EQ(crypt(kCCEncrypt, 0, kKey, nullptr, kBlock, 16).bytes, crypt(kCCEncrypt, 0, kKey, &zeroIV, kBlock, 16).bytes);
}

TEST(CommonCryptor, StatusCodes) {
    struct Case {
        const char* what;
        CCOperation op;
        CCOptions options;
        Data key;
        Data in;
        std::size_t room;
        CCCryptorStatus status;
    };
    // Sixteen bytes of 0x20 encrypted without padding. Decrypting them with PKCS7 finds a last
    // byte of 0x20, which claims 32 pad bytes in a 16-byte message, so the call must fail with
    // kCCDecodeError.
    Data wrongPadding = crypt(kCCEncrypt, 0, kKey, &kIV, Data(16, 0x20), 16).bytes;
    // AES keys of 15 and 33 bytes are refused. Empty input fails to decrypt, yet encrypts to a
    // single padding block, which fits the room of 16.
    std::vector<Case> cases{
        {"15-byte key", kCCEncrypt, kCCOptionPKCS7Padding, Data(15), kBlock, 64, kCCKeySizeError},
        {"33-byte key", kCCDecrypt, kCCOptionPKCS7Padding, Data(33), kBlock, 64, kCCKeySizeError},
        {"part block without padding", kCCEncrypt, 0, kKey, Data(15), 64, kCCAlignmentError},
        {"part block to decrypt", kCCDecrypt, kCCOptionPKCS7Padding, kKey, Data(17), 64, kCCAlignmentError},
        {"output too small", kCCEncrypt, kCCOptionPKCS7Padding, kKey, kBlock, 31, kCCBufferTooSmall},
        {"padding that does not check out", kCCDecrypt, kCCOptionPKCS7Padding, kKey, wrongPadding, 64, kCCDecodeError},
        {"nothing to decrypt", kCCDecrypt, kCCOptionPKCS7Padding, kKey, Data(), 16, kCCDecodeError},
        {"nothing to encrypt", kCCEncrypt, kCCOptionPKCS7Padding, kKey, Data(), 16, kCCSuccess},
        {"unknown operation", 7, 0, kKey, kBlock, 64, kCCParamError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crypt(c.op, c.options, c.key, &kIV, c.in, c.room).status, c.status);
    }
    // When the room is too small, moved reports the size needed: 16 bytes plus padding ask for 32,
    // against the 31 given.
    EXPECT_EQ(crypt(kCCEncrypt, kCCOptionPKCS7Padding, kKey, &kIV, kBlock, 31).moved, 32u);
    std::size_t moved = 0;
    Data out(16);
    // An algorithm number the implementation does not offer answers kCCUnimplemented.
    EXPECT_EQ(CCCrypt(kCCEncrypt, 3, 0, kKey.data(), kKey.size(), nullptr, kBlock.data(), 16, out.data(), out.size(), &moved),
              kCCUnimplemented);
}
