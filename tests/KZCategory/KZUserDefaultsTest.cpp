/*
 * Checks KZUserDefaults, which sends reads and writes to one of three stores: the standard
 * defaults, a current group suite chosen with setGroupName, or named suites cached by addGroup.
 * Every write is verified by reading the property-list files on the simulated disk. A table of
 * three families runs one script of setters and getters against each store, so a call that reaches
 * the wrong store shows up as a wrong or missing file. The other tests pin down how the suite
 * cache and the current group suite interact: which names are refused, when a new suite object is
 * made, when removeGroup clears the current one, and that each write synchronises its store.
 */
#include "KZUserDefaults.h"

#include <filesystem>
#include <functional>

#include "Foundation/NSBundle.h"
#include "Foundation/PropertyList.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZUserDefaults;

namespace {

// The tests run as this bundle identifier, so the standard defaults write to the file named after
// it in kStandardFile.
constexpr const char* kAppIdentifier = "cn.mirelon.ZorvoTool";
constexpr const char* kGroup = "H2RVT9NB5W.group.cn.mirelon.Zorvo";
constexpr const char* kOtherGroup = "H2RVT9NB5W.group.cn.mirelon.Other";
// Where the suite for kGroup keeps its preferences on the simulated disk; both the group and the
// named family must write here.
constexpr const char* kGroupFile =
    "/Users/tester/Library/Group Containers/H2RVT9NB5W.group.cn.mirelon.Zorvo/Library/Preferences/"
    "H2RVT9NB5W.group.cn.mirelon.Zorvo.plist";
constexpr const char* kStandardFile = "/Users/tester/Library/Preferences/cn.mirelon.ZorvoTool.plist";

class KZUserDefaultsTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Each test gets a fresh object from make, so suites cached in one test never carry over
        // into the next.
        runAsBundle(kAppIdentifier);
        defaults_ = KZUserDefaults::make();
    }


    Dictionary fileContents(const std::string& macPath) const {
        auto read = PropertyList::readFile(host(macPath));
        // A missing or unreadable file, or one that does not hold a dictionary, reads as empty, so
        // an absent file compares equal to Dictionary{}.
        return read && read->isDictionary() ? *read->dictionary() : Dictionary{};
    }

    KZUserDefaults& defaults() { return *defaults_; }

private:
    std::shared_ptr<KZUserDefaults> defaults_;
};

TEST_F(KZUserDefaultsTest, TheSwitchersSettingsLiveInTheGroupSuiteAndItsLanguageInTheStandardDefaults) {
    const Dictionary config{{"hotKey", Dictionary{{"keyCode", 48}, {"modifierFlags", 524288}}}};
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"config", config}}, host(kGroupFile)));

    // The group file was written before the suite existed; reading config back proves the suite
    // reads that file.
    defaults().setGroupName(kGroup);
    ASSERT_TRUE(defaults().groupDefaults());
    EXPECT_EQ(defaults().groupDefaults(kGroup), defaults().groupDefaults());
    EXPECT_EQ(defaults().dictionaryForGroupKey("config"), config);
    defaults().setIntegerForGroupKey(2, "PreferencesSelectIndex");
    // The file now holds both the old config and the new key, so the integer reached disk without
    // an explicit synchronise.
    EXPECT_EQ(fileContents(kGroupFile), (Dictionary{{"config", config}, {"PreferencesSelectIndex", 2}}));

    defaults().setObject(Array{"zh-Hans"}, "AppleLanguages");
    EXPECT_EQ(fileContents(kStandardFile), (Dictionary{{"AppleLanguages", Array{"zh-Hans"}}}));
    // A null Value removes the key, which leaves the standard file an empty dictionary.
    defaults().setObject(Value(), "AppleLanguages");
    EXPECT_EQ(fileContents(kStandardFile), Dictionary{});
    EXPECT_EQ(defaults().userDefaults(), NSUserDefaults::standardUserDefaults());
}

// The three families side by side, so that each operation is checked against the store it must use.
struct Family {
    // Selects the per-family setup inside the tests and labels failures through SCOPED_TRACE.
    std::string name;
    // The file every write of this family must reach; the group and named families share
    // kGroupFile.
    std::string file;
    std::function<void(KZUserDefaults&, const Value&, const std::string&)> setObject;
    std::function<Value(KZUserDefaults&, const std::string&)> object;
    std::function<void(KZUserDefaults&, const std::string&)> removeObject;
    std::function<std::optional<std::string>(KZUserDefaults&, const std::string&)> string;
    std::function<std::optional<Array>(KZUserDefaults&, const std::string&)> array;
    std::function<std::optional<Dictionary>(KZUserDefaults&, const std::string&)> dictionary;
    std::function<std::optional<Data>(KZUserDefaults&, const std::string&)> data;
    std::function<void(KZUserDefaults&, std::int64_t, const std::string&)> setInteger;
    std::function<std::int64_t(KZUserDefaults&, const std::string&)> integer;
    std::function<void(KZUserDefaults&, float, const std::string&)> setFloat;
    std::function<float(KZUserDefaults&, const std::string&)> float_;
    std::function<void(KZUserDefaults&, double, const std::string&)> setDouble;
    std::function<double(KZUserDefaults&, const std::string&)> double_;
    std::function<void(KZUserDefaults&, bool, const std::string&)> setBool;
    std::function<bool(KZUserDefaults&, const std::string&)> bool_;
    std::function<void(KZUserDefaults&, const std::optional<URL>&, const std::string&)> setURL;
    std::function<std::optional<URL>(KZUserDefaults&, const std::string&)> url;
    std::function<void(KZUserDefaults&, const Dictionary&)> setObjectsWithKeys;
};

// The named family passes kGroup on every call, while the group family uses whatever setGroupName
// chose last, so both land in kGroupFile.
std::vector<Family> families() {
    using K = KZUserDefaults;
    using S = const std::string&;
    return {
        {"standard",
         kStandardFile,
         [](K& d, const Value& v, S k) { d.setObject(v, k); },
         [](K& d, S k) { return d.object(k); },
         [](K& d, S k) { d.removeObject(k); },
         [](K& d, S k) { return d.string(k); },
         [](K& d, S k) { return d.array(k); },
         [](K& d, S k) { return d.dictionary(k); },
         [](K& d, S k) { return d.data(k); },
         [](K& d, std::int64_t v, S k) { d.setInteger(v, k); },
         [](K& d, S k) { return d.integer(k); },
         [](K& d, float v, S k) { d.setFloat(v, k); },
         [](K& d, S k) { return d.float_(k); },
         [](K& d, double v, S k) { d.setDouble(v, k); },
         [](K& d, S k) { return d.double_(k); },
         [](K& d, bool v, S k) { d.setBool(v, k); },
         [](K& d, S k) { return d.bool_(k); },
         [](K& d, const std::optional<URL>& v, S k) { d.setURL(v, k); },
         [](K& d, S k) { return d.url(k); },
         [](K& d, const Dictionary& v) { d.setObjectsWithKeys(v); }},
        {"group",
         kGroupFile,
         [](K& d, const Value& v, S k) { d.setObjectForGroupKey(v, k); },
         [](K& d, S k) { return d.objectForGroupKey(k); },
         [](K& d, S k) { d.removeObjectForGroupKey(k); },
         [](K& d, S k) { return d.stringForGroupKey(k); },
         [](K& d, S k) { return d.arrayForGroupKey(k); },
         [](K& d, S k) { return d.dictionaryForGroupKey(k); },
         [](K& d, S k) { return d.dataForGroupKey(k); },
         [](K& d, std::int64_t v, S k) { d.setIntegerForGroupKey(v, k); },
         [](K& d, S k) { return d.integerForGroupKey(k); },
         [](K& d, float v, S k) { d.setFloatForGroupKey(v, k); },
         [](K& d, S k) { return d.floatForGroupKey(k); },
         [](K& d, double v, S k) { d.setDoubleForGroupKey(v, k); },
         [](K& d, S k) { return d.doubleForGroupKey(k); },
         [](K& d, bool v, S k) { d.setBoolForGroupKey(v, k); },
         [](K& d, S k) { return d.boolForGroupKey(k); },
         [](K& d, const std::optional<URL>& v, S k) { d.setURLForGroupKey(v, k); },
         [](K& d, S k) { return d.urlForGroupKey(k); },
         [](K& d, const Dictionary& v) { d.setObjectsWithGroupKeys(v); }},
        {"named",
         kGroupFile,
         [](K& d, const Value& v, S k) { d.setObject(v, kGroup, k); },
         [](K& d, S k) { return d.object(kGroup, k); },
         [](K& d, S k) { d.removeObject(kGroup, k); },
         [](K& d, S k) { return d.string(kGroup, k); },
         [](K& d, S k) { return d.array(kGroup, k); },
         [](K& d, S k) { return d.dictionary(kGroup, k); },
         [](K& d, S k) { return d.data(kGroup, k); },
         [](K& d, std::int64_t v, S k) { d.setInteger(v, kGroup, k); },
         [](K& d, S k) { return d.integer(kGroup, k); },
         [](K& d, float v, S k) { d.setFloat(v, kGroup, k); },
         [](K& d, S k) { return d.float_(kGroup, k); },
         [](K& d, double v, S k) { d.setDouble(v, kGroup, k); },
         [](K& d, S k) { return d.double_(kGroup, k); },
         [](K& d, bool v, S k) { d.setBool(v, kGroup, k); },
         [](K& d, S k) { return d.bool_(kGroup, k); },
         [](K& d, const std::optional<URL>& v, S k) { d.setURL(v, kGroup, k); },
         [](K& d, S k) { return d.url(kGroup, k); },
         [](K& d, const Dictionary& v) { d.setObjectsWithKeys(v, kGroup); }},
    };
}

TEST_F(KZUserDefaultsTest, EveryFamilyWritesAndReadsItsOwnStore) {
    const URL link = *URL::make("https://apps.apple.com/app/id1");
    for (const auto& f : families()) {
        SCOPED_TRACE(f.name);
        auto& d = defaults();
        // Every test case starts from nothing on disk.
        std::filesystem::remove(host(f.file));
        // The same object serves all three iterations, so the group suite set here is still
        // current when the named family runs, and addGroup(kGroup) then returns that cached suite.
        if (f.name == "group") d.setGroupName(kGroup);
        if (f.name == "named") d.addGroup(kGroup);

        f.setObject(d, Array{1, "a"}, "list");
        f.setObject(d, Dictionary{{"k", "v"}}, "dictionary");
        f.setObject(d, Data{7, 8}, "data");
        f.setObject(d, "12", "text");
        f.setInteger(d, -4, "integer");
        f.setFloat(d, 0.5f, "float");
        f.setDouble(d, 2.75, "double");
        f.setBool(d, true, "bool");
        f.setURL(d, link, "url");
        f.setURL(d, URL::fileURL("/Users/tester/Documents/a.txt"), "file");

        EXPECT_EQ(f.object(d, "list"), Value(Array{1, "a"}));
        EXPECT_EQ(f.array(d, "list"), (Array{1, "a"}));
        EXPECT_EQ(f.dictionary(d, "dictionary"), (Dictionary{{"k", "v"}}));
        EXPECT_EQ(f.data(d, "data"), (Data{7, 8}));
        EXPECT_EQ(f.string(d, "text"), "12");
        EXPECT_EQ(f.integer(d, "text"), 12);  // the store's own conversions
        EXPECT_EQ(f.string(d, "integer"), "-4");
        EXPECT_EQ(f.integer(d, "integer"), -4);
        EXPECT_EQ(f.float_(d, "float"), 0.5f);
        EXPECT_EQ(f.double_(d, "double"), 2.75);
        EXPECT_TRUE(f.bool_(d, "bool"));
        EXPECT_EQ(f.url(d, "url"), link);
        EXPECT_EQ(f.url(d, "file"), URL::fileURL("/Users/tester/Documents/a.txt"));
        EXPECT_FALSE(f.array(d, "text"));  // wrong kinds read as the store reads them
        EXPECT_FALSE(f.url(d, "integer"));
        // A file URL is stored as a path string with the home folder abbreviated:
        // /Users/tester/Documents/a.txt becomes ~/Documents/a.txt.
        EXPECT_EQ(fileContents(f.file)["file"], Value("~/Documents/a.txt"));

        // Absent values remove, like removeObject.
        f.setObject(d, Value(), "list");
        f.setURL(d, std::nullopt, "url");
        f.removeObject(d, "data");
        // Each key is looked up in a fresh read of the file, so each removal must already have
        // reached disk.
        for (const char* key : {"list", "url", "data"}) EXPECT_FALSE(fileContents(f.file).contains(key)) << key;

        // In the dictionary's order, absent values removing.
        f.setObjectsWithKeys(d, Dictionary{{"text", Value()}, {"z", 1}, {"a", 2}});
        Dictionary stored = fileContents(f.file);
        EXPECT_FALSE(stored.contains("text"));
        ASSERT_GE(stored.size(), 2u);
        // z is written before a, yet a comes last, so entries follow the dictionary's order rather
        // than being sorted.
        EXPECT_EQ(stored.entries()[stored.size() - 2].first, "z");
        EXPECT_EQ(stored.entries().back().first, "a");
    }
}

TEST_F(KZUserDefaultsTest, WithoutTheirSuiteTheGroupAndNamedFamiliesDoNothing) {
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"config", Dictionary{{"a", 1}}}}, host(kGroupFile)));
    // This is a byte-for-byte snapshot, so even a write that leaves the contents equal would make
    // the comparison fail.
    const auto bytes = ReadHostFile(host(kGroupFile));
    for (const auto& f : families()) {
        if (f.name == "standard") continue;
        SCOPED_TRACE(f.name);
        auto& d = defaults();
        // Without a suite, each read gives the empty result of its type: null, no value, zero or
        // false.
        EXPECT_TRUE(f.object(d, "config").isNull());
        EXPECT_FALSE(f.dictionary(d, "config"));
        EXPECT_EQ(f.integer(d, "config"), 0);
        EXPECT_EQ(f.float_(d, "config"), 0.0f);
        EXPECT_EQ(f.double_(d, "config"), 0.0);
        EXPECT_FALSE(f.bool_(d, "config"));
        EXPECT_FALSE(f.url(d, "config"));
        // Each kind of write is tried, and none of them may create or alter the file.
        f.setInteger(d, 1, "PreferencesSelectIndex");
        f.setObject(d, "x", "config");
        f.removeObject(d, "config");
        f.setObjectsWithKeys(d, Dictionary{{"config", 2}});
        EXPECT_EQ(ReadHostFile(host(kGroupFile)), bytes);
    }
    // The failed calls leave no suite behind, neither as the current one nor in the cache.
    EXPECT_FALSE(defaults().groupDefaults());
    EXPECT_FALSE(defaults().groupDefaults(kGroup));

    // The named family reads the suite once it has been added by name.
    ASSERT_TRUE(defaults().addGroup(kGroup));
    EXPECT_EQ(defaults().dictionary(kGroup, "config"), (Dictionary{{"a", 1}}));
    // Adding by name caches a suite but does not make it the current group suite.
    EXPECT_FALSE(defaults().groupDefaults());
}

TEST_F(KZUserDefaultsTest, SetGroupNameAlwaysMakesANewSuite) {
    defaults().setGroupName(kGroup);
    auto first = defaults().groupDefaults();
    ASSERT_TRUE(first);

    // An empty name is ignored, and the current suite and its cache entry stay as they were.
    defaults().setGroupName("");
    EXPECT_EQ(defaults().groupDefaults(), first);
    EXPECT_EQ(defaults().groupDefaults(kGroup), first);

    // Naming the same group again makes a new object and replaces the cached one, so first is no
    // longer returned.
    defaults().setGroupName(kGroup);
    auto second = defaults().groupDefaults();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(defaults().groupDefaults(kGroup), second);

    // The global domain is refused as a group name: the current suite is cleared, but the cached
    // kGroup suite survives.
    defaults().setGroupName("NSGlobalDomain");
    EXPECT_FALSE(defaults().groupDefaults());
    EXPECT_EQ(defaults().groupDefaults(kGroup), second);
    // With no current suite this write goes nowhere, so no global preferences file appears.
    defaults().setIntegerForGroupKey(1, "AppleInterfaceStyle");
    EXPECT_FALSE(std::filesystem::exists(host("/Users/tester/Library/Preferences/.GlobalPreferences.plist")));
}

TEST_F(KZUserDefaultsTest, ANameThePlatformComesToRefuseLeavesTheCache) {
    // The application's own identifier cannot be a suite; a main bundle that takes on a cached
    // suite's name makes the platform refuse it from then on.
    const std::string name = "cn.mirelon.Later";
    // The name is accepted while the running bundle has a different identifier.
    ASSERT_TRUE(defaults().addGroup(name));
    defaults().setGroupName(name);
    ASSERT_TRUE(defaults().groupDefaults());
    // From here on, the running bundle carries the suite's own name.
    runAsBundle(name);

    // The platform now refuses the name: setGroupName leaves no current suite and drops the cached
    // one, and addGroup fails as well.
    defaults().setGroupName(name);
    EXPECT_FALSE(defaults().groupDefaults());
    EXPECT_FALSE(defaults().groupDefaults(name));
    EXPECT_FALSE(defaults().addGroup(name));
}

TEST_F(KZUserDefaultsTest, AddGroupCachesAndNeverTouchesTheGroupSuite) {
    // Refused names return nothing and cache nothing, as the lookup for NSGlobalDomain shows.
    EXPECT_FALSE(defaults().addGroup(""));
    EXPECT_FALSE(defaults().addGroup("NSGlobalDomain"));
    EXPECT_FALSE(defaults().groupDefaults("NSGlobalDomain"));

    auto added = defaults().addGroup(kOtherGroup);
    ASSERT_TRUE(added);
    // A second addGroup with the same name returns the cached object instead of making a new one.
    EXPECT_EQ(defaults().addGroup(kOtherGroup), added);
    EXPECT_EQ(defaults().groupDefaults(kOtherGroup), added);
    EXPECT_FALSE(defaults().groupDefaults());

    defaults().setGroupName(kGroup);
    // setGroupName stores its suite in the same cache, so addGroup finds that suite rather than
    // making a second object.
    EXPECT_EQ(defaults().addGroup(kGroup), defaults().groupDefaults());
}

TEST_F(KZUserDefaultsTest, RemoveGroupClearsTheGroupSuiteOnlyWhenItIsThatVeryObject) {
    defaults().setGroupName(kGroup);
    // Removing a name that was never added changes nothing.
    defaults().removeGroup("cn.mirelon.NeverAdded");
    ASSERT_TRUE(defaults().groupDefaults());

    // The cached kGroup suite is also the current one, so removing it clears both.
    defaults().removeGroup(kGroup);
    EXPECT_FALSE(defaults().groupDefaults());
    EXPECT_FALSE(defaults().groupDefaults(kGroup));

    defaults().setGroupName(kGroup);
    // kGroup stays cached after the switch, so removing it now drops only that entry and leaves
    // the current kOtherGroup suite, a different object.
    defaults().setGroupName(kOtherGroup);
    auto current = defaults().groupDefaults();
    defaults().removeGroup(kGroup);
    EXPECT_EQ(defaults().groupDefaults(), current);
    EXPECT_FALSE(defaults().groupDefaults(kGroup));
    EXPECT_EQ(defaults().groupDefaults(kOtherGroup), current);
}

TEST_F(KZUserDefaultsTest, WritesSynchroniseTheirStore) {
    // A folder in the way keeps a write in memory; the next synchronise of the store puts it on disk.
    defaults().setGroupName(kGroup);
    std::filesystem::create_directories(host(kGroupFile));
    defaults().setObjectForGroupKey("pending", "key");
    EXPECT_EQ(defaults().stringForGroupKey("key"), "pending");
    std::filesystem::remove(host(kGroupFile));

    // An empty dictionary changes nothing, yet the call still synchronises the store, which writes
    // the pending value to disk.
    defaults().setObjectsWithGroupKeys(Dictionary{});
    EXPECT_EQ(fileContents(kGroupFile), (Dictionary{{"key", "pending"}}));

    std::filesystem::remove(host(kGroupFile));
    std::filesystem::create_directories(host(kGroupFile));
    defaults().setObjectForGroupKey("again", "key");
    std::filesystem::remove(host(kGroupFile));
    // Removing a key that is not there also synchronises, which flushes the second pending value.
    defaults().removeObjectForGroupKey("missing");
    EXPECT_EQ(fileContents(kGroupFile), (Dictionary{{"key", "again"}}));
}

TEST_F(KZUserDefaultsTest, SharedIsOneInstanceAndFreshInstancesAreIndependent) {
    EXPECT_EQ(KZUserDefaults::shared(), KZUserDefaults::shared());
    // make returns an object separate from both shared and the fixture's object, with its own
    // empty cache.
    auto other = KZUserDefaults::make();
    defaults().setGroupName(kGroup);
    // A suite set on the fixture's object is invisible to other, both as the current suite and in
    // the cache.
    EXPECT_FALSE(other->groupDefaults());
    EXPECT_FALSE(other->groupDefaults(kGroup));
}

}  // namespace
