#include "Foundation/PropertyList.h"

#include <gtest/gtest.h>

using mac::Dictionary;
using mac::PropertyList;
using mac::Value;

namespace {
std::string xmlWithKey(const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>" + key +
           "</key><string>v</string></dict></plist>";
}
// A binary property list {key: 1} written by hand, as another program may write it.
std::string binaryWithKey(char first, char second) {
    std::string b = "bplist00";
    b += std::string("\xD1\x01\x02", 3);        // a dictionary of one entry: key object 1, value object 2
    b += std::string{'\x52', first, second};      // an ASCII text of two characters
    b += std::string("\x10\x01", 2);             // the integer 1
    b += std::string("\x08\x0B\x0E", 3);        // where the three objects start
    b += std::string(6, '\0') + "\x01\x01";      // offsets and references one byte wide
    b += std::string(7, '\0') + "\x03" + std::string(8, '\0') + std::string(7, '\0') + "\x10";
    return b;
}
}  // namespace

TEST(PropertyList, RoundTripsBothFormatsKeepingKindsAndOrder) {
    Value original(Dictionary{{"z", 1}, {"a", true}, {"f", 2.5}, {"t", "文字"}, {"d", mac::Data{0, 1, 255}},
                              {"n", -7}, {"list", mac::Array{"x", Dictionary{}}}, {"uid", Dictionary{{"CF$UID", std::uint64_t(3)}}}});
    for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
        auto bytes = PropertyList::serialize(original, format);
        ASSERT_TRUE(bytes);
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original);
        EXPECT_EQ(back->dictionary()->entries().front().first, "z");
        EXPECT_TRUE((*back->dictionary())["a"].isBool());
    }
    EXPECT_FALSE(PropertyList::serialize(Value(mac::Array{Value()})));  // an absent value has no plist form
}

TEST(PropertyList, MalformedDocumentsReadAsNothing) {
    const std::vector<std::string> documents = {
        "",
        "<?xml version=\"1.0\"?><plist><dict><key>",
        xmlWithKey(std::string("a\0b", 3)),
        xmlWithKey("a&#0;b"),
        xmlWithKey("bad\xc0\xc0utf8"),
        "bplist00garbage",
    };
    for (const auto& doc : documents) {
        SCOPED_TRACE(doc);
        EXPECT_FALSE(PropertyList::parse(doc));
    }
    EXPECT_TRUE(PropertyList::parse(xmlWithKey("ok &amp; fine")));

    auto fine = PropertyList::parse(binaryWithKey('a', 'b'));
    ASSERT_TRUE(fine);
    EXPECT_EQ((*fine->dictionary())["ab"], Value(1));
    EXPECT_FALSE(PropertyList::parse(binaryWithKey('a', '\0')));
}
