#include "KZKit/AESCrypt.h"

#include <gtest/gtest.h>

#include "Testing/Hex.h"

using kz::AESCrypt;
using kz::aesCBCEncrypt;
using kz::aesECBEncrypt;
using kz::aesEncrypt;
using mac::Data;
using mac::test::HexData;
using mac::test::HexString;

namespace {

class AESCryptTest : public ::testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    std::string printed() { return testing::internal::GetCapturedStdout(); }

    const Data key128 = HexData("2b7e151628aed2a6abf7158809cf4f3c");
    const Data key256 = HexData("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Data iv = HexData("000102030405060708090a0b0c0d0e0f");
};

Data concat(Data a, const Data& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(AESCryptTest, CBCAndECBKnownAnswersAndRoundTrips) {
    // PKCS #7 fills the empty text with one block of sixteen 0x10 bytes.
    EXPECT_EQ(HexString(*aesECBEncrypt("", key128)), "a254be88e037ddd9d79fb6411c3f9df8");
    EXPECT_EQ(HexString(*aesCBCEncrypt("", key128, iv)), "c84af0b613435d5d9182801a9bd9320b");
    EXPECT_EQ(HexString(*aesCBCEncrypt("hello", key256, iv)), "11567e234fd4575f682ce39def007307");
    struct Case {
        std::string text;
        Data key;
    };
    std::vector<Case> cases{{"", key128}, {"hello", key128}, {std::string(16, 'a'), key256}, {"中文 and more than one block", key256},
                            {"x", HexData("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto ecb = aesECBEncrypt(c.text, c.key);
        auto cbc = aesCBCEncrypt(c.text, c.key, iv);
        ASSERT_TRUE(ecb && cbc);
        EXPECT_EQ(ecb->size(), (c.text.size() / 16 + 1) * 16);
        EXPECT_EQ(cbc->size(), ecb->size());
        EXPECT_EQ(AESCrypt::ecbDecrypt(*ecb, c.key), c.text);
        EXPECT_EQ(AESCrypt::cbcDecrypt(concat(iv, *cbc), c.key), c.text);
    }
    EXPECT_EQ(printed(), "");
}

TEST_F(AESCryptTest, WrongSizesAreRefusedWithTheirNotices) {
    Data block(16, 1);
    EXPECT_FALSE(aesCBCEncrypt("x", Data(15), iv));
    EXPECT_FALSE(aesCBCEncrypt("x", Data(33), iv));
    EXPECT_FALSE(aesCBCEncrypt("x", key128, Data(8)));   // the IV would be read past its end
    EXPECT_FALSE(aesCBCEncrypt("x", key128, Data(17)));
    EXPECT_FALSE(aesECBEncrypt("x", Data(15)));
    EXPECT_FALSE(AESCrypt::cbcDecrypt(concat(iv, block), Data(33)));
    EXPECT_FALSE(AESCrypt::cbcDecrypt(Data(15), key128));
    EXPECT_FALSE(AESCrypt::ecbDecrypt(block, Data(15)));
    EXPECT_EQ(printed(),
              "aesCBCEncrypt invalid aes key size\n"
              "aesCBCEncrypt invalid aes key size\n"
              "aesCBCEncrypt invalid iv size\n"
              "aesCBCEncrypt invalid iv size\n"
              "aesECBEncrypt invalid aes key size\n"
              "AESCrypt cbcDecrypt invalid params\n"
              "AESCrypt cbcDecrypt invalid params\n"
              "AESCrypt ecbDecrypt invalid params\n");
}

TEST_F(AESCryptTest, WrongKeysAndDamagedTextsFail) {
    auto ecb = *aesECBEncrypt("secret text", key128);
    auto cbc = concat(iv, *aesCBCEncrypt("secret text", key128, iv));
    Data otherKey = HexData("000102030405060708090a0b0c0d0e0f");
    EXPECT_FALSE(AESCrypt::ecbDecrypt(ecb, otherKey));
    EXPECT_FALSE(AESCrypt::cbcDecrypt(cbc, otherKey));
    EXPECT_FALSE(AESCrypt::ecbDecrypt(Data(ecb.begin(), ecb.end() - 1), key128));  // truncated
    EXPECT_FALSE(AESCrypt::cbcDecrypt(Data(cbc.begin(), cbc.end() - 3), key128));
    EXPECT_FALSE(AESCrypt::cbcDecrypt(iv, key128));  // an IV and nothing to decrypt
    EXPECT_FALSE(AESCrypt::ecbDecrypt(Data(), key128));
    EXPECT_EQ(printed(),
              "AESCrypt ecbDecrypt failed : -4304\n"
              "AESCrypt cbcDecrypt failed : -4304\n"
              "AESCrypt ecbDecrypt failed : -4303\n"
              "AESCrypt cbcDecrypt failed : -4303\n"
              "AESCrypt cbcDecrypt failed : -4304\n"
              "AESCrypt ecbDecrypt failed : -4304\n");
}

TEST_F(AESCryptTest, DecryptedBytesThatAreNotUTF8GiveNothing) {
    // Encrypt bytes that are not UTF-8 through the text API: the text type holds them unchecked.
    auto ecb = aesECBEncrypt("\xff\xfe", key128);
    ASSERT_TRUE(ecb);
    EXPECT_FALSE(AESCrypt::ecbDecrypt(*ecb, key128));
    EXPECT_EQ(printed(), "");
}

TEST_F(AESCryptTest, GCMSealsFreshlyAndRefusesAnyChange) {
    mac::SymmetricKey key(mac::SymmetricKeySize::bits256());
    auto sealed = aesEncrypt("hello 世界", key);
    auto again = aesEncrypt("hello 世界", key);
    ASSERT_TRUE(sealed && again);
    EXPECT_EQ(sealed->size(), 12u + 12u + 16u);
    EXPECT_NE(*sealed, *again);
    EXPECT_EQ(AESCrypt::decrypt(*sealed, key), "hello 世界");
    for (std::size_t i = 0; i < sealed->size(); ++i) {
        SCOPED_TRACE(i);
        Data damaged = *sealed;
        damaged[i] ^= 0x80;
        EXPECT_FALSE(AESCrypt::decrypt(damaged, key));
    }
    EXPECT_FALSE(AESCrypt::decrypt(*sealed, mac::SymmetricKey(mac::SymmetricKeySize::bits256())));
    EXPECT_FALSE(AESCrypt::decrypt(Data(sealed->begin(), sealed->begin() + 27), key));
    EXPECT_FALSE(aesEncrypt("x", mac::SymmetricKey(Data(20))));
    auto empty = aesEncrypt("", mac::SymmetricKey(Data(16, 0)));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 28u);
    EXPECT_EQ(AESCrypt::decrypt(*empty, mac::SymmetricKey(Data(16, 0))), "");
    EXPECT_EQ(printed(), "");
}
