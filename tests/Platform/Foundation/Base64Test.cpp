#include "Foundation/Base64.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {
Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }
}  // namespace

TEST(Base64, EncodesTheStandardVectorsOnOneLine) {
    struct Case {
        std::string plain, encoded;
    };
    std::vector<Case> cases{{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Base64EncodedString(bytes(c.plain)), c.encoded);
        EXPECT_EQ(Base64DecodedData(c.encoded), bytes(c.plain));
    }
    std::string longText(200, 'x');
    std::string encoded = Base64EncodedString(bytes(longText));
    EXPECT_EQ(encoded.size(), 268u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(Base64DecodedData(encoded), bytes(longText));
}

TEST(Base64, DecodingRefusesWhatFoundationRefuses) {
    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    };
    std::vector<Case> cases{
        {"Zm9v\nYmFy", std::nullopt},  // line break
        {"Zm9v YmFy", std::nullopt},   // blank
        {" Zm9v", std::nullopt},
        {"Zm9v\r\n", std::nullopt},
        {"Zm9", std::nullopt},       // not whole groups
        {"Zg", std::nullopt},        // padding missing
        {"Zg=", std::nullopt},
        {"Zg===", std::nullopt},
        {"Zg==Zg==", std::nullopt},  // padding before the end
        {"Z=g=", std::nullopt},
        {"Zm9v-_==", std::nullopt},  // the URL alphabet
        {"Zm9v\xc3\xa9", std::nullopt},
        {std::string("Zm\0v", 4), std::nullopt},
        {"Zm9v====", std::nullopt},  // padding beyond what the length needs
        {"Zm8==", std::nullopt},
        {"Zm8=====", std::nullopt},
        {"Z===", std::nullopt},  // one character holds no whole byte
        {"Z", std::nullopt},
        {"====", std::nullopt},
        {"=", std::nullopt},
        {"Zh==", "f"},  // unused low bits are ignored
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = Base64DecodedData(c.text);
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(*decoded, bytes(*c.decoded));
        }
    }
}
