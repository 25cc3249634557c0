#include "Foundation/JSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>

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
    auto value = JSONSerialization::jsonObject(jsonBytes("[[[1]]]"), 2);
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
