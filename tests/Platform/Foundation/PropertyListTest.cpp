#include "Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Foundation/PropertyListBounds.h"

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
// A binary property list of the given objects (object 0 on top), written by hand as a hostile
// program may write it: references one byte wide, offsets four.
std::string binaryOf(const std::vector<std::string>& objects) {
    std::string b = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(b.size());
        b += object;
    }
    std::size_t table = b.size();
    for (std::size_t offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((offset >> shift) & 0xFF);
    auto eight = [](std::uint64_t v) {
        std::string out;
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
        return out;
    };
    return b + std::string(6, '\0') + "\x04\x01" + eight(objects.size()) + eight(0) + eight(table);
}

// A list of `count` references, each to `target` (up to 14).
std::string listOf(std::size_t count, char target) { return std::string(1, static_cast<char>(0xA0 | count)) + std::string(count, target); }

// Levels of lists whose `fan` entries all share the next level: a few bytes that expand to fan^levels.
std::string sharedLevels(std::size_t levels, std::size_t fan) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < levels; ++i) objects.push_back(listOf(fan, static_cast<char>(i + 1)));
    objects.push_back("\x10\x07");  // the integer 7
    return binaryOf(objects);
}

std::string nestedXML(std::size_t depth) {
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<array>";
        close += "</array>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + open + close + "</plist>";
}

}  // namespace

TEST(PropertyList, HostileDocumentsAreRefusedBeforeLibplistReadsThem) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"XML nested as deep as stored values may", nestedXML(Value::kMaxNestingDepth), true},
        {"XML nested one deeper", nestedXML(Value::kMaxNestingDepth + 1), false},
        // Used to crash: libplist builds and frees its tree recursively.
        {"XML nested 200000 deep", nestedXML(200000), false},
        {"XML too large", "<plist><string>" + std::string(mac::PropertyListBounds::kMaxBytes, 'a') + "</string></plist>", false},
        {"binary lists sharing 14^4 entries", sharedLevels(4, 14), true},
        // Used to run for ever: under 300 bytes that libplist expands to 14^12 objects.
        {"binary lists sharing 14^12 entries", sharedLevels(12, 14), false},
        {"binary list holding itself", binaryOf({listOf(1, 0)}), false},
        {"binary list referring past its objects", binaryOf({listOf(1, 5)}), false},
        {"binary dictionary with a number as key", binaryOf({"\xD1\x01\x01", "\x10\x01"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PropertyList::parse(c.bytes).has_value(), c.accepted);
    }
    std::vector<std::string> chain;
    for (char i = 1; i <= 100; ++i) chain.push_back(listOf(1, i));
    chain.push_back("\x10\x07");
    EXPECT_TRUE(PropertyList::parse(binaryOf(chain))) << "a hundred lists, one in the other";
}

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

TEST(PropertyList, DatesOutsideWhatTheFormatHoldsAreNotWritten) {
    struct Case {
        const char* what;
        double sinceReferenceDate;
        bool written;
    };
    const std::vector<Case> cases = {
        {"2026", 819'000'000.0, true},
        {"1933, the earliest second", -2147483648.0, true},
        {"2069, the last second", 2147483647.0, true},
        {"2100", 3'124'137'600.0, false},
        {"1900", -3'187'296'000.0, false},
        {"no date at all", std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Value date(mac::Date{c.sinceReferenceDate});
        for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
            auto bytes = PropertyList::serialize(Value(Dictionary{{"when", date}}), format);
            ASSERT_EQ(bytes.has_value(), c.written);
            if (bytes) {
                EXPECT_EQ((*PropertyList::parse(*bytes)->dictionary())["when"], date);
            }
        }
    }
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

    // Texts that are not what their kind says: written back, their keys would change.
    struct Case {
        const char* what;
        std::string key;  // the text object of the dictionary's one key
        std::optional<std::string> read;
    };
    const std::vector<Case> keys = {
        {"ASCII text with a byte above seven bits", std::string("\x52" "a\xE9", 3), std::nullopt},
        {"UTF-16 text", std::string("\x63\x00\xE9\xD8\x3D\xDE\x00", 7), "\xC3\xA9\xF0\x9F\x98\x80"},
        {"UTF-16 text with a lone high surrogate", std::string("\x61\xD8\x3D", 3), std::nullopt},
        {"UTF-16 text with a lone low surrogate", std::string("\x62\xDE\x00\x00\x41", 5), std::nullopt},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.what);
        auto read = PropertyList::parse(binaryOf({"\xD1\x01\x02", c.key, "\x10\x01"}));
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ((*read->dictionary())[*c.read], Value(1));
        }
    }
}
