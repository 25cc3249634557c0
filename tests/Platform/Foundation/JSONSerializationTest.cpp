#include "Foundation/JSONSerialization.h"
#include "Foundation/JSONNullWriting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Testing/HeapUsage.h"

using namespace mac;

namespace {
Data jsonBytes(const std::string& text) { return Data(text.begin(), text.end()); }
}  // namespace

TEST(JSONSerialization, ReadsListsAndDictionariesKeepingOrderAndNumberKinds) {
    auto value = JSONSerialization::jsonObject(jsonBytes(R"({"z": 1, "a": [true, -2, 18446744073709551615, 1.5, "t"]})"));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, Value(Dictionary{{"z", 1}, {"a", Array{true, -2, std::uint64_t{18446744073709551615u}, 1.5, "t"}}}));
    EXPECT_EQ(value->dictionary()->entries().front().first, "z");
    const Array& list = *(*value->dictionary())["a"].array();
    EXPECT_EQ(list[1].kind(), Value::Kind::integer);
    EXPECT_EQ(list[2].kind(), Value::Kind::unsignedInteger);
}

TEST(JSONSerialization, OnlyAListOrADictionaryAtTheTopIsADocument) {
    for (const char* text : {"3", "\"text\"", "null", "true", "", "{", "[1,]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(JSONSerialization::jsonObject(jsonBytes(text)));
    }
}

TEST(JSONSerialization, ContainersDeeperThanAskedReadEmpty) {
    auto value = JSONSerialization::jsonObject(jsonBytes("[[[1]]]"), {.maxDepth = 2});
    ASSERT_TRUE(value);
    // Each level spelt as a Value: compilers read a braced list of one list differently.
    EXPECT_EQ(*value, Value(Array{Value(Array{Value(Array{})})}));
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(JSONSerialization::jsonObject(jsonBytes(deep)));
}

TEST(JSONSerialization, DocumentsLargerThanTheBoundAreNotRead) {
    std::string large = "[\"" + std::string(JSONSerialization::kMaxBytes, 'a') + "\"]";
    EXPECT_FALSE(JSONSerialization::jsonObject(jsonBytes(large)));
    EXPECT_TRUE(JSONSerialization::jsonObject(jsonBytes("[\"" + std::string(1000, 'a') + "\"]")));
}

TEST(JSONSerialization, AReadBuildsNoMoreValuesThanItsBound) {
    // Every list, dictionary entry and element counts once; what lies below the depth is not built.
    struct Case {
        std::string text;
        std::size_t maxValues, maxDepth;
        bool read;
    };
    const std::vector<Case> cases{
        {"[[],[]]", 3, 256, true},
        {"[[],[]]", 2, 256, false},
        {R"({"a":1,"b":[]})", 3, 256, true},
        {R"({"a":1,"b":[]})", 2, 256, false},
        {"[[[1,2,3,4]]]", 3, 2, true},
        {"[[[1,2,3,4]]]", 3, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " within " + std::to_string(c.maxValues) + " values, depth " + std::to_string(c.maxDepth));
        auto value = JSONSerialization::jsonObject(jsonBytes(c.text), {.maxValues = c.maxValues, .maxDepth = c.maxDepth});
        EXPECT_EQ(static_cast<bool>(value), c.read);
        if (!c.read) {
            EXPECT_EQ(value.error(), "more than " + std::to_string(c.maxValues) + " values");
        }
    }
}

TEST(JSONSerialization, ADocumentOfManyEmptyListsStaysWithinTheBoundOfValues) {
    // 15 MB of empty lists: some 5 million values, which would take about 800 MB once built.
    std::string text = "[";
    while (text.size() < 15'000'000) text += "[],";
    text += "[]]";
    const Data document = jsonBytes(text);
    std::optional<Result<Value>> value;
    std::size_t peak = test::PeakHeapBytesDuring([&] { value = JSONSerialization::jsonObject(document); });
    EXPECT_FALSE(*value);
    EXPECT_EQ(value->error(), "more than " + std::to_string(JSONSerialization::kMaxValues) + " values");
    EXPECT_LT(peak, std::size_t{64} << 20) << "peak " << peak << " bytes above the start";
}

TEST(JSONSerialization, WritesOneLineAndRefusesWhatJSONCannotHold) {
    EXPECT_EQ(JSONSerialization::data(Dictionary{{"t", 2.5}, {"event", "quit"}, {"on", true}, {"list", Array{1, "a\nb"}}}),
              R"({"t":2.5,"event":"quit","on":true,"list":[1,"a\nb"]})");
    for (const Value& value : {Value(Array{Data{1}}), Value(Array{Value()}), Value(Array{std::nan("")})}) {
        SCOPED_TRACE(value.description());
        EXPECT_FALSE(JSONSerialization::data(value));
    }
}

TEST(JSONSerialization, IntegersAreSignedAndNullIsAPresentAbsentValue) {
    auto value = JSONSerialization::jsonObject(jsonBytes(R"({"z": 1, "s": "é", "n": null})"));
    ASSERT_TRUE(value);
    const Dictionary& d = *value->dictionary();
    EXPECT_EQ(d["z"].kind(), Value::Kind::integer);
    EXPECT_EQ(d["s"].stringValue(), "é");
    EXPECT_TRUE(d.contains("n"));
    EXPECT_TRUE(d["n"].isNull());
}

TEST(JSONSerialization, AFailedReadSaysWhy) {
    for (const std::string text : {"", "{", "{\"a\":}", "[1] x", "{\"a\":\"\xff\"}", "<html>", "5"}) {
        SCOPED_TRACE(text);
        auto value = JSONSerialization::jsonObject(jsonBytes(text));
        EXPECT_FALSE(value);
        EXPECT_FALSE(value.error().empty());
        EXPECT_EQ(value.error().find("[json.exception"), std::string::npos);
    }
}

TEST(JSONSerialization, RecordsWriteTheAbsentValueAsNull) {
    EXPECT_EQ(JSONDataWritingAbsentAsNull(Dictionary{{"png", Value()}, {"list", Array{Value(), 1}}}), R"({"png":null,"list":[null,1]})");
    // What JSON cannot hold is still refused.
    EXPECT_FALSE(JSONDataWritingAbsentAsNull(Array{Data{1}}));
}
