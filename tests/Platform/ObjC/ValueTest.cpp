/*
 * Checks mac::Value: exact numeric conversions that give nothing unless the value fits the target,
 * the ordered Dictionary under insert, replace and erase, equality across number representations,
 * and lenient readings of text. Each test builds its own values, so the tests share no state.
 */
#include "ObjC/Value.h"

#include <gtest/gtest.h>

using mac::Array;
using mac::Dictionary;
using mac::Value;

// Each row lists what exactly<T>() gives for three targets, with nullopt where the value does not
// fit or is not a number. For example, 70000 is above uint16's 65535, 2.0 has no fraction and
// converts while 2.5 does not, bool takes only 0 and 1, and 1 << 63 is above int64's maximum.
TEST(Value, NumberBridgingFollowsFoundation) {
    struct Case {
        Value value;
        std::optional<std::uint16_t> u16;
        std::optional<bool> b;
        std::optional<std::int64_t> i64;
    };
    const std::vector<Case> cases = {
        {Value(48), 48, std::nullopt, 48},
        {Value(70000), std::nullopt, std::nullopt, 70000},
        {Value(-1), std::nullopt, std::nullopt, -1},
        {Value(1), 1, true, 1},
        {Value(0), 0, false, 0},
        {Value(true), 1, true, 1},
        {Value(2.0), 2, std::nullopt, 2},
        {Value(2.5), std::nullopt, std::nullopt, std::nullopt},
        {Value("48"), std::nullopt, std::nullopt, std::nullopt},
        {Value(std::uint64_t(1) << 63), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels any failure with the value's description, so the failing row can be told apart.
        SCOPED_TRACE(c.value.description());
        EXPECT_EQ(c.value.exactly<std::uint16_t>(), c.u16);
        EXPECT_EQ(c.value.exactly<bool>(), c.b);
        EXPECT_EQ(c.value.exactly<std::int64_t>(), c.i64);
    }
    // A float accepts a double that only loses precision, as 0.1 does. It refuses 1e300, which is
    // far beyond float's range, and it refuses text.
    EXPECT_EQ(Value(0.1).exactly<float>(), 0.1f);
    EXPECT_FALSE(Value(1e300).exactly<float>());
    EXPECT_FALSE(Value("1.0").exactly<float>());
}

TEST(Value, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    Dictionary d{{"b", 1}, {"a", 2}};
    d.set("c", 3);
    // Setting an existing key replaces its value but keeps its place, so "b" stays first and the
    // new "c" goes last.
    d.set("b", Value("x"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(*d["b"].string(), "x");
    // Looking up a missing key gives a null Value. erase reports whether a key was actually
    // removed, so the second erase of "a" returns false.
    EXPECT_TRUE(d["missing"].isNull());
    EXPECT_TRUE(d.erase("a"));
    EXPECT_FALSE(d.erase("a"));
    EXPECT_EQ(d.size(), 2u);
}

TEST(Value, ManyKeysAreFoundAfterEveryKindOfChange) {
    // Large enough to be indexed, then shrunk back below that and grown again.
    Dictionary d;
    const int count = 5000;
    // Every third key (i % 3 == 0) is erased and the next one (i % 3 == 1) is replaced. Lookups
    // must then agree with that pattern for all 5000 indices.
    for (int i = 0; i < count; ++i) d.set("k" + std::to_string(i), i);
    for (int i = 0; i < count; i += 3) EXPECT_TRUE(d.erase("k" + std::to_string(i)));
    for (int i = 1; i < count; i += 3) d.set("k" + std::to_string(i), Value("replaced"));
    for (int i = 0; i < count; ++i) {
        const Value& v = d["k" + std::to_string(i)];
        if (i % 3 == 0)
            EXPECT_TRUE(v.isNull()) << i;
        else if (i % 3 == 1)
            EXPECT_EQ(v, Value("replaced")) << i;
        else
            EXPECT_EQ(v, Value(i)) << i;
    }
    // Erasing keeps the survivors in insertion order: k0 and k3 are gone, so k1, k2 and k4 lead.
    EXPECT_EQ(d.entries()[0].first, "k1");
    EXPECT_EQ(d.entries()[1].first, "k2");
    EXPECT_EQ(d.entries()[2].first, "k4");

    while (d.size() > 3) d.erase(d.entries().back().first);
    // Erasing from the back leaves k1, k2 and k4, so lookups must still work after shrinking to
    // three entries.
    d.set("new", 1);
    EXPECT_EQ(d["k4"], Value("replaced"));
    EXPECT_EQ(d["new"], Value(1));
    // Growing past 40 entries again must keep both the old and the new keys reachable.
    for (int i = 0; i < 40; ++i) d.set("again" + std::to_string(i), i);
    EXPECT_EQ(d["again39"], Value(39));
    EXPECT_EQ(d["k2"], Value(2));
    EXPECT_TRUE(d.erase("k1"));
    EXPECT_EQ(d["again0"], Value(0));
    // Erasing the first entry makes the next one, k2, the front.
    EXPECT_EQ(d.entries().front().first, "k2");
}

// Numbers compare by value whatever their storage, so true equals 1 and uint64 5 equals 5.0. Text
// never equals a number, and arrays compare element by element.
TEST(Value, NumbersCompareByValueAcrossRepresentations) {
    EXPECT_EQ(Value(1), Value(true));
    EXPECT_EQ(Value(std::uint64_t(5)), Value(5.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(Array{1, "a"}), Value(Array{1, "a"}));
}

// Text is read by its leading part: "12abc" gives 12, "YES" and " 7" read true, and "no" reads
// false. An empty array reads as 0.
TEST(Value, LenientReadingsParseTexts) {
    EXPECT_EQ(Value("12abc").integerValue(), 12);
    EXPECT_TRUE(Value("YES").boolValue());
    EXPECT_TRUE(Value(" 7").boolValue());
    EXPECT_FALSE(Value("no").boolValue());
    EXPECT_DOUBLE_EQ(Value("2.5").doubleValue(), 2.5);
    EXPECT_EQ(Value(Array{}).integerValue(), 0);
}
