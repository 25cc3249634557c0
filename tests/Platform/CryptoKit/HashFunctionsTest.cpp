#include "CryptoKit/HashFunctions.h"

#include <gtest/gtest.h>

#include "Testing/Hex.h"

using namespace mac;

TEST(HashFunctions, GiveThePublishedDigests) {
    struct Case {
        std::string text, md5, sha256;
    };
    std::vector<Case> cases{
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Data bytes(c.text.begin(), c.text.end());
        auto md5 = Insecure::MD5::hash(bytes);
        auto sha = SHA256::hash(bytes);
        EXPECT_EQ(test::HexString(Data(md5.begin(), md5.end())), c.md5);
        EXPECT_EQ(test::HexString(Data(sha.begin(), sha.end())), c.sha256);
    }
}
