#include <gtest/gtest.h>
#include <plist/plist.h>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSKeyedUnarchiver.h"
#include "Foundation/PropertyList.h"

using namespace mac;

namespace {

// A small coded class: a count, a label and an optional partner object. A negative count is
// refused by its decoder.
class ArchivedPair : public NSObject, public NSSecureCoding {
    MAC_OBJECT(ArchivedPair)
public:
    static std::shared_ptr<ArchivedPair> make(std::int64_t count, std::string label) { return alloc<ArchivedPair>(count, std::move(label)); }
    static ObjectRef make(NSCoder& coder) {
        auto count = coder.decodeInteger("count");
        Value label = coder.decodeObject({&NSStringClass()}, "label");
        Value partner = coder.decodeObject({&ArchivedPair::classObject()}, "partner");
        if (count < 0 || !label.isString()) return nullptr;
        auto pair = make(count, *label.string());
        pair->partner = partner.objectAs<ArchivedPair>();
        return pair;
    }
    void encode(NSCoder& coder) const override {
        coder.encodeInteger(count, "count");
        coder.encodeObject(label, "label");
        coder.encodeObject(ObjectRef(partner), "partner");
    }
    std::int64_t count;
    std::string label;
    std::shared_ptr<ArchivedPair> partner;

private:
    ArchivedPair(std::int64_t c, std::string l) : count(c), label(std::move(l)) {}
};

// Coded, but not safe for secure coding.
class LegacyRecord : public NSObject, public NSSecureCoding {
    MAC_OBJECT(LegacyRecord)
public:
    static std::shared_ptr<LegacyRecord> make() { return alloc<LegacyRecord>(); }
    void encode(NSCoder&) const override {}
};

const std::vector<const ObjCClass*> kPlainValues{&NSDictionaryClass(), &NSArrayClass(), &NSStringClass(), &NSNumberClass(),
                                                 &NSDataClass(),       &NSDateClass(),  &NSURLClass()};

Data plistBytes(const Value& archive) { return PropertyList::serialize(archive, PropertyList::Format::binary).value(); }

Value uid(std::uint64_t n) { return Dictionary{{"CF$UID", n}}; }

Dictionary archiveWithObjects(Array objects, std::uint64_t root = 1) {
    return Dictionary{{"$archiver", "NSKeyedArchiver"}, {"$version", 100000}, {"$top", Dictionary{{"root", uid(root)}}}, {"$objects", std::move(objects)}};
}

std::size_t indexOf(const Value& reference) { return (*reference.dictionary())["CF$UID"].exactly<std::size_t>().value_or(0); }

Dictionary pairClass() { return Dictionary{{"$classname", "ArchivedPair"}, {"$classes", Array{"ArchivedPair", "NSObject"}}}; }

}  // namespace

MAC_OBJECT_IMPL(ArchivedPair, NSObject, [](ObjCClass& c) { NSCodingRegisterClass(c, true, [](NSCoder& coder) { return ArchivedPair::make(coder); }); })
MAC_OBJECT_IMPL(LegacyRecord, NSObject, [](ObjCClass& c) { NSCodingRegisterClass(c, false, [](NSCoder&) { return LegacyRecord::make(); }); })

TEST(NSKeyedArchiver, WritesTheKeyedArchiveFormatWithRealUIDs) {
    auto data = NSKeyedArchiver::archivedData(ObjectRef(ArchivedPair::make(3, "three")), true);
    ASSERT_TRUE(data);
    ASSERT_GE(data->size(), 8u);
    EXPECT_EQ(std::string(data->begin(), data->begin() + 8), "bplist00");

    plist_t archive = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(data->data()), static_cast<uint32_t>(data->size()), &archive);
    ASSERT_TRUE(archive);
    plist_t root = plist_dict_get_item(plist_dict_get_item(archive, "$top"), "root");
    ASSERT_TRUE(root);
    EXPECT_EQ(plist_get_node_type(root), PLIST_UID);
    plist_free(archive);

    Value plist = PropertyList::parse(*data).value();
    const Dictionary& read = *plist.dictionary();
    EXPECT_EQ(read["$archiver"], Value("NSKeyedArchiver"));
    EXPECT_EQ(read["$version"], Value(100000));
    const Array& objects = *read["$objects"].array();
    EXPECT_EQ(objects[0], Value("$null"));
    const Dictionary& pair = *objects[indexOf((*read["$top"].dictionary())["root"])].dictionary();
    EXPECT_EQ(pair["count"], Value(3));  // integers sit in the object's fields
    EXPECT_EQ(pair["partner"], uid(0));  // nil is the "$null" entry
    EXPECT_EQ(objects[indexOf(pair["$class"])], Value(pairClass()));
}

TEST(NSKeyedArchiver, PlainValuesRoundTrip) {
    Value root = Dictionary{{"text", "zürich ✓"},
                            {"negative", -42},
                            {"big", std::uint64_t{1} << 40},
                            {"ratio", 0.25},
                            {"flag", true},
                            {"bytes", Data{0, 1, 255}},
                            {"when", Date{123.5}},
                            {"link", *URL::make("https://example.com/a?b=1")},
                            {"list", Array{"a", 1, Array{}}},
                            {"nested", Dictionary{{"k", "v"}}}};
    auto data = NSKeyedArchiver::archivedData(root, true);
    ASSERT_TRUE(data);
    std::string error;
    EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject(kPlainValues, *data, &error), root) << error;
}

TEST(NSKeyedArchiver, CodedObjectsRoundTripAndShareRepeatedReferences) {
    auto first = ArchivedPair::make(1, "one");
    first->partner = ArchivedPair::make(2, "two");
    Value root = Array{Value(ObjectRef(first)), Value(ObjectRef(first->partner))};
    auto data = NSKeyedArchiver::archivedData(root, true);
    ASSERT_TRUE(data);

    Value read = NSKeyedUnarchiver::unarchivedObject({&NSArrayClass(), &ArchivedPair::classObject()}, *data);
    ASSERT_TRUE(read.isArray());
    auto a = (*read.array())[0].objectAs<ArchivedPair>();
    auto b = (*read.array())[1].objectAs<ArchivedPair>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(a->label, "one");
    EXPECT_EQ(a->partner, b);  // one archived object, one decoded object
    EXPECT_EQ(b->label, "two");

    auto single = NSKeyedUnarchiver::unarchivedObjectOfClass<ArchivedPair>(*NSKeyedArchiver::archivedData(ObjectRef(b), true));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->count, 2);
}

TEST(NSKeyedArchiver, SecureCodingRefusesClassesThatAreNotAllowedOrNotSecure) {
    std::string error;
    EXPECT_FALSE(NSKeyedArchiver::archivedData(ObjectRef(LegacyRecord::make()), true, &error));
    EXPECT_NE(error.find("LegacyRecord"), std::string::npos);
    EXPECT_FALSE(NSKeyedArchiver::archivedData(ObjectRef(NSObject::make()), false));
    auto legacy = NSKeyedArchiver::archivedData(ObjectRef(LegacyRecord::make()), false);
    ASSERT_TRUE(legacy);
    EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject({&LegacyRecord::classObject()}, *legacy).isNull());

    auto pair = NSKeyedArchiver::archivedData(ObjectRef(ArchivedPair::make(1, "x")), true);
    error.clear();
    EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject({&NSStringClass()}, *pair, &error).isNull());
    EXPECT_NE(error.find("ArchivedPair"), std::string::npos);
    // Contents of a list must be allowed too.
    auto list = NSKeyedArchiver::archivedData(Array{"text"}, true);
    EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject({&NSArrayClass()}, *list).isNull());
    EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject({&NSArrayClass(), &NSStringClass()}, *list).isArray());
}

TEST(NSKeyedArchiver, IntegerReadersTakeFieldsAndNumberObjects) {
    auto fields = [](Dictionary pair) {
        pair.set("$class", uid(3));
        return archiveWithObjects({"$null", pair, "label", pairClass()});
    };
    struct Case {
        const char* name;
        Value count;
        std::optional<std::int64_t> expected;  // nothing: the archive reads as nothing
    };
    std::vector<Case> cases{
        {"in place", 7, 7},
        {"as a number object", uid(4), 9},
        {"missing", Value(), 0},
        {"refused by the class", -1, std::nullopt},
        {"not a whole number", 2.5, std::nullopt},
        {"text", "7", std::nullopt},
        {"reference out of range", uid(99), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary pair{{"label", uid(2)}};
        if (!c.count.isNull()) pair.set("count", c.count);
        Dictionary archive = fields(pair);
        archive.find("$objects")->array()->push_back(9);
        auto read = NSKeyedUnarchiver::unarchivedObjectOfClass<ArchivedPair>(plistBytes(archive));
        ASSERT_EQ(static_cast<bool>(read), c.expected.has_value());
        if (read) {
            EXPECT_EQ(read->count, *c.expected);
        }
    }
}

TEST(NSKeyedArchiver, DamagedArchivesReadAsNothing) {
    Dictionary cyclic = archiveWithObjects({"$null", Dictionary{{"NS.objects", Array{uid(1)}}, {"$class", uid(2)}},
                                            Dictionary{{"$classname", "NSArray"}, {"$classes", Array{"NSArray", "NSObject"}}}});
    Dictionary wrongArchiver = archiveWithObjects({"$null", "x"});
    wrongArchiver.set("$archiver", "Other");
    Dictionary unknownClass = archiveWithObjects({"$null", Dictionary{{"$class", uid(2)}}, Dictionary{{"$classname", "NoSuchClass"}}});
    Dictionary noClassName = archiveWithObjects({"$null", Dictionary{{"$class", uid(0)}}});
    struct Case {
        const char* name;
        Data bytes;
    };
    std::vector<Case> cases{
        {"not a property list", Data{'h', 'e', 'l', 'l', 'o'}},
        {"a plain property list", plistBytes(Array{1, 2})},
        {"another archiver", plistBytes(wrongArchiver)},
        {"a cycle", plistBytes(cyclic)},
        {"an unknown class", plistBytes(unknownClass)},
        {"a class reference to nil", plistBytes(noClassName)},
        {"a root out of range", plistBytes(archiveWithObjects({"$null"}, 5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject(kPlainValues, c.bytes, &error).isNull());
        EXPECT_FALSE(error.empty());
    }

    // Every cut of a sound archive reads as nothing or as the whole value, never as a crash.
    auto sound = *NSKeyedArchiver::archivedData(Dictionary{{"a", Array{"b", 1.5, Data{1, 2}}}}, true);
    for (std::size_t length = 0; length < sound.size(); ++length) {
        Data cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_TRUE(NSKeyedUnarchiver::unarchivedObject(kPlainValues, cut).isNull()) << length;
    }
}
