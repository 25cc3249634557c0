#include "CryptoKit/AESGCM.h"

#include <gtest/gtest.h>

#include "Testing/Hex.h"

using namespace mac;
using test::HexData;
using test::HexString;

TEST(AESGCM, SealsTheStandardVectors) {
    // The first test cases of the published GCM test vectors: all-zero key and nonce.
    struct Case {
        std::string key, plain, cipher, tag;
    };
    std::vector<Case> cases{
        {"00000000000000000000000000000000", "", "", "58e2fccefa7e3061367f1d57a4e7455a"},
        {"00000000000000000000000000000000", "00000000000000000000000000000000", "0388dace60b6a392f328c2b971b2fe78",
         "ab6e47d42cec13bdf53a67b21257bddf"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    };
    auto nonce = AES::GCM::Nonce::make(Data(12, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.size() * 4);
        SymmetricKey key(HexData(c.key));
        auto box = AES::GCM::seal(HexData(c.plain), key, nonce);
        ASSERT_TRUE(box);
        EXPECT_EQ(HexString(box->ciphertext), c.cipher);
        EXPECT_EQ(HexString(box->tag), c.tag);
        auto reopened = AES::GCM::SealedBox::make(box->combined());
        ASSERT_TRUE(reopened);
        EXPECT_EQ(AES::GCM::open(*reopened, key), HexData(c.plain));
    }
}

TEST(AESGCM, RefusesWrongKeysDamagedBoxesAndShortData) {
    SymmetricKey key(SymmetricKeySize::bits256());
    Data message{'h', 'i'};
    auto box = AES::GCM::seal(message, key);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->combined().size(), 12u + 2u + 16u);
    EXPECT_NE(AES::GCM::seal(message, key)->nonce.bytes(), box->nonce.bytes());  // a fresh nonce each time

    CryptoKitError error{};
    EXPECT_FALSE(AES::GCM::open(*box, SymmetricKey(SymmetricKeySize::bits256()), {}, &error));
    EXPECT_EQ(error, CryptoKitError::authenticationFailure);
    Data combined = box->combined();
    for (std::size_t i = 0; i < combined.size(); ++i) {
        SCOPED_TRACE(i);
        Data damaged = combined;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(AES::GCM::open(*AES::GCM::SealedBox::make(damaged), key));
    }
    EXPECT_FALSE(AES::GCM::SealedBox::make(Data(27), &error));
    EXPECT_EQ(error, CryptoKitError::incorrectParameterSize);
    EXPECT_FALSE(AES::GCM::seal(message, SymmetricKey(Data(15)), std::nullopt, {}, &error));
    EXPECT_EQ(error, CryptoKitError::incorrectKeySize);
    EXPECT_FALSE(AES::GCM::Nonce::make(Data(11)));
}
