#include "KZLogFormatter.h"

#include <gtest/gtest.h>

using namespace mac;
// Names, not the namespace: in a unity batch a using-directive reaches the sources after it.
using kz::KZLogDataText;
using kz::KZLogDictionaryText;
using kz::KZLogListText;
using kz::KZLogMaxLevel;
using kz::KZLogMessage;
using kz::KZLogValueText;

namespace {
Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }

Value nestedLists(int depth) {
    Value value = Array{};
    for (int i = 0; i < depth; ++i) value = Array{value};
    return value;
}
}  // namespace

TEST(KZLogFormatterTest, WorkedExampleJoinsTextAndDictionary) {
    EXPECT_EQ(KZLogMessage({"a", Dictionary{{"k", "v"}}}), "a👈\n{\n\t\"k\": \"v\"\n}👈");
}

TEST(KZLogFormatterTest, MessagesJoinEveryValue) {
    struct Case {
        std::vector<Value> items;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"only"}, "only"},
        {{1, true, nullptr}, "1👈\ntrue👈\nnil👈"},
        // One list as the only item: spelt as a Value, since compilers read {Array{...}} differently.
        {{Value(Array{"x", 2})}, "[\n\tx,\n\t2\n]"},
        {{Value(bytes("[5,6]"))}, "DATA:【 [ 5, 6 ] 】"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KZLogMessage(c.items), c.expected);
    }
}

TEST(KZLogFormatterTest, DictionariesQuoteTextsAndNestWithTabs) {
    struct Case {
        Dictionary dictionary;
        std::uint8_t level;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, 0, "{\n}"},
        {{}, 2, "{\n\t\t}"},
        {{{"", 1}}, 0, "{\n\t: 1\n}"},
        {{{"empty", ""}, {"on", true}, {"none", nullptr}, {"n", 2.5}}, 0, "{\n\t\"empty\": \"\",\n\t\"on\": true,\n\t\"none\": nil,\n\t\"n\": 2.5\n}"},
        {{{"k", "a,b"}}, 0, "{\n\t\"k\": \"a,b\"\n}"},
        {{{"d", Dictionary{{"x", Array{}}}}}, 0, "{\n\t\"d\": {\n\t\t\"x\": [\n\t\t]\n\t}\n}"},
        {{{"raw", Value(bytes("hi"))}}, 1, "{\n\t\t\"raw\": DATA:【 hi 】\n\t}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KZLogDictionaryText(c.dictionary, c.level), c.expected);
    }
}

TEST(KZLogFormatterTest, ListsLeaveTextsUnquoted) {
    struct Case {
        Array list;
        std::uint8_t level;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, 0, "[\n]"},
        {{Value(Array{})}, 0, "[\n\t[\n\t]\n]"},
        {{"t", false, nullptr, Dictionary{{"k", "v"}}}, 0, "[\n\tt,\n\tfalse,\n\tnil,\n\t{\n\t\t\"k\": \"v\"\n\t}\n]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KZLogListText(c.list, c.level), c.expected);
    }
}

TEST(KZLogFormatterTest, DataShowsJsonOnOneLineElseTextElseItsSize) {
    struct Case {
        Data data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {bytes("[5,6]"), "DATA:【 [ 5, 6 ] 】"},
        {bytes(R"({"b":[1,true],"a":"x"})"), "DATA:【 { \"b\": [ 1, true ], \"a\": \"x\" } 】"},
        {bytes("plain text, not JSON"), "DATA:【 plain text, not JSON 】"},
        {bytes("5"), "DATA:【 5 】"},
        {{}, "DATA:【  】"},
        {{0xff, 0xfe, 0x00}, "3 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(KZLogDataText(c.data), c.expected);
    }
}

TEST(KZLogFormatterTest, NestingBeyondTheLevelBoundIsElided) {
    std::string deep = KZLogValueText(nestedLists(300));
    EXPECT_NE(deep.find(std::string(KZLogMaxLevel, '\t') + "\t[…]"), std::string::npos);
    EXPECT_EQ(deep.find(std::string(KZLogMaxLevel + 1, '\t') + "\t"), std::string::npos);

    std::string hostile = std::string(200000, '[') + std::string(200000, ']');
    std::string text = KZLogDataText(Data(hostile.begin(), hostile.end()));
    EXPECT_EQ(text.rfind("DATA:【 [ [ ", 0), 0u);
    EXPECT_NE(text.find("[…]"), std::string::npos);
}
