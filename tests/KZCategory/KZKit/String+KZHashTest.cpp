#include "KZKit/String+KZHash.h"

#include <gtest/gtest.h>

#include "Foundation/UnicodeText.h"

using kz::base64Decode;
using kz::base64Encode;
using kz::md5Lower;
using kz::md5Upper;
using kz::sha256;

TEST(Hashing, DigestsOfTheStandards) {
    struct Case {
        std::string text, md5, sha;
    };
    std::vector<Case> cases{
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07", "72726d8818f693066ceb69afa364218b692e62ea92b385782363780f47529c21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(md5Lower(c.text), c.md5);
        EXPECT_EQ(md5Upper(c.text), mac::UppercaseString(c.md5));
        EXPECT_EQ(sha256(c.text), c.sha);
    }
}

TEST(Hashing, Base64BothWays) {
    struct Case {
        std::string text, encoded;
    };
    std::vector<Case> cases{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}, {"中文", "5Lit5paH"},
                            {"The quick brown fox jumps over the lazy dog",
                             "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encode(c.text), c.encoded);
        EXPECT_EQ(base64Decode(c.encoded), c.text);
    }
    std::string long60(60, 'x');
    EXPECT_EQ(base64Encode(long60).find('\n'), std::string::npos);
    EXPECT_EQ(base64Decode(base64Encode(long60)), long60);
}

TEST(Hashing, Base64DecodingFailuresGiveTheEmptyText) {
    for (const char* text : {"Zm9v\nYmFy", "Zm9v YmFy", "Zm9vYmF", "Zm9vYmFy=", "//79", "gA==", "not base64!", "5Lit\r\n5paH"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), "");
    }
}
