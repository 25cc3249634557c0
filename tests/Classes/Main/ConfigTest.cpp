/*
 * Checks Config's defaults, the key-value reports its setters send, and how Config::make builds a
 * config from a stored dictionary. A stored key is taken only when its value converts to the
 * field's type without loss; otherwise the default stays. The hot key and the blacklist have their
 * own decoding. Fields are read through valueForKey, the way the object runtime sees them, so
 * expected values are runtime values such as numbers rather than the C++ enumerations.
 */
#include "Main/Config.h"

#include "Testing/MachineTest.h"

using namespace mac;
using zorvo::BlacklistModel;
using zorvo::Config;
using zorvo::DesktopDisplayStyle;
using zorvo::WindowDisplayMode;

namespace {

constexpr std::uint64_t kOption = NSEventModifierFlagOption;

// Must list the fields in Config's declaration order, because the first test compares it with the
// class's ivars; the other tests loop over it.
const std::vector<std::string> kFields{"autoBoot",         "showStatusItem",         "showNoWindowApp", "allWindowHotKey",
                                       "desktopDisplayStyle", "windowDisplayMode",    "desktopWindowSizeScale", "languageType",
                                       "defaultSelectWindowType", "blacklist"};

// What make() gives, field by field, as the object runtime reads it.
std::map<std::string, Value> defaults() {
    // Serves as the expectation for a dictionary that sets nothing.
    auto config = Config::make();
    std::map<std::string, Value> values;
    for (const auto& name : kFields) values[name] = config->valueForKey(name);
    return values;
}

class ConfigTest : public test::MachineTest {};

}  // namespace

TEST_F(ConfigTest, DefaultsAndTheObservableFields) {
    auto config = Config::make();
    EXPECT_FALSE(config->autoBoot());
    EXPECT_TRUE(config->showStatusItem());
    EXPECT_TRUE(config->showNoWindowApp());
    ASSERT_TRUE(config->allWindowHotKey());
    EXPECT_TRUE(config->allWindowHotKey()->isEqual(kz::KZShortcut::make(48, kOption).get()));
    EXPECT_EQ(config->desktopDisplayStyle(), DesktopDisplayStyle::perScreen);
    EXPECT_EQ(config->windowDisplayMode(), WindowDisplayMode::fitTopLeft);
    EXPECT_EQ(config->desktopWindowSizeScale(), 1.0f);
    EXPECT_EQ(config->languageType(), kz::LanguageType::followSystem);
    EXPECT_EQ(config->defaultSelectWindowType(), 0);
    EXPECT_TRUE(config->blacklist().empty());

    std::vector<std::string> names;
    for (const auto& ivar : Config::classObject().ivars()) names.push_back(ivar.name);
    // A field added to Config must also be added to kFields, in the same place.
    EXPECT_EQ(names, kFields);

    std::vector<std::tuple<std::string, Value, Value>> changes;
    // The handler gets the key, the new value and the old value, and keeps them in the order they
    // arrive.
    config->setKvoHandler([&](const std::string& key, const Value& now, const Value& before) { changes.emplace_back(key, now, before); });
    // The three setters run while kvo is on, and exactly three reports are expected, one per
    // setter, in call order.
    config->kvo(true);
    config->setShowNoWindowApp(false);
    config->setWindowDisplayMode(WindowDisplayMode::stretch);
    config->setAllWindowHotKey(nullptr);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], std::make_tuple(std::string("showNoWindowApp"), Value(false), Value(true)));
    // The raw values reach the handler: stretch as 4, the default fitTopLeft as 0.
    EXPECT_EQ(changes[1], std::make_tuple(std::string("windowDisplayMode"), Value(4), Value(0)));
    EXPECT_EQ(std::get<0>(changes[2]), "allWindowHotKey");
    // Clearing the hot key is reported with a null new value.
    EXPECT_TRUE(std::get<1>(changes[2]).isNull());
    config->kvo(false);
}

TEST_F(ConfigTest, AnEmptyDictionaryGivesTheDefaultsButNoHotKey) {
    auto config = Config::make(Dictionary{});
    auto expected = defaults();
    for (const auto& name : kFields) {
        SCOPED_TRACE(name);
        // Only the hot key differs from make(): an empty dictionary leaves it unset rather than
        // Option-Tab.
        if (name == "allWindowHotKey")
            EXPECT_TRUE(config->valueForKey(name).isNull());
        else
            EXPECT_EQ(config->valueForKey(name), expected[name]);
    }
}

TEST_F(ConfigTest, EachKeyIsTakenOnlyWhenItConvertsWithoutLoss) {
    struct Case {
        std::string key;
        Value stored;
        Value expected;  // as the object runtime reads the field
    };
    // Each case makes a config from that one key and reads the key back. A number bridges to a
    // truth value only as 1 (2 stays false), and text is never taken for a truth value. 1e300 does
    // not fit a float, so the scale stays 1.0. The display style 257 is refused rather than cut to
    // 8 bits, which would have given 1. Integer fields refuse fractions.
    std::vector<Case> cases{
        {"autoBoot", true, true},
        {"autoBoot", 1, true},  // a number object of 1 bridges to a truth value
        {"autoBoot", 2, false},
        {"autoBoot", "YES", false},
        {"showStatusItem", false, false},
        {"showStatusItem", "NO", true},
        {"showNoWindowApp", false, false},
        {"showNoWindowApp", Array{}, true},
        {"desktopWindowSizeScale", 1.5, 1.5},
        {"desktopWindowSizeScale", 2, 2.0},
        {"desktopWindowSizeScale", "1.5", 1.0},
        {"desktopWindowSizeScale", 1e300, 1.0},
        {"languageType", 3, 3},
        {"languageType", 10, 0},
        {"languageType", -1, 0},
        {"languageType", 3.5, 0},
        {"defaultSelectWindowType", -5, -5},
        {"defaultSelectWindowType", 1.5, 0},
        {"defaultSelectWindowType", "1", 0},
        {"desktopDisplayStyle", 1, 1},
        {"desktopDisplayStyle", 0, 0},
        {"desktopDisplayStyle", 2, 0},
        {"desktopDisplayStyle", 257, 0},
        {"desktopDisplayStyle", "1", 0},
        {"windowDisplayMode", 4, 4},
        {"windowDisplayMode", 2, 2},
        {"windowDisplayMode", 7, 0},
        {"windowDisplayMode", -1, 0},
        {"blacklist", "com.example.app", Array{}},
        {"blacklist", Array{Dictionary{{"bundleId", "a"}}, "b"}, Array{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.stored.description());
        // Each case starts from its own config, so no other key affects the one read.
        auto config = Config::make(Dictionary{{c.key, c.stored}});
        EXPECT_EQ(config->valueForKey(c.key), c.expected);
    }
}

TEST_F(ConfigTest, TheHotKeyIsReadFromTheShortcutsDictionaryForm) {
    struct Case {
        const char* name;
        Value stored;
        std::optional<std::uint64_t> flags;  // nothing: no hot key
    };
    // Caps Lock is dropped and Option kept. A key code too large for 16 bits, missing modifier
    // flags, or text in place of a dictionary leaves no hot key.
    std::vector<Case> cases{
        {"Option-Tab with its display texts", Value(kz::KZShortcut::make(48, kOption)->toJson()), kOption},
        {"Caps Lock is cut off", Dictionary{{"keyCode", 48}, {"modifierFlags", kOption | NSEventModifierFlagCapsLock}}, kOption},
        {"key code beyond 16 bits", Dictionary{{"keyCode", 65536}, {"modifierFlags", kOption}}, std::nullopt},
        {"no modifier flags", Dictionary{{"keyCode", 48}}, std::nullopt},
        {"not a dictionary", "⌥⇥", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hotKey = Config::make(Dictionary{{"allWindowHotKey", c.stored}})->allWindowHotKey();
        // The case's flags say whether a hot key should exist at all.
        ASSERT_EQ(static_cast<bool>(hotKey), c.flags.has_value());
        if (hotKey) {
            // Every accepted case stores key code 48.
            EXPECT_EQ(hotKey->keyCode(), 48);
            EXPECT_EQ(hotKey->modifierFlags(), *c.flags);
        }
    }
}

TEST_F(ConfigTest, BlacklistEntriesKeepTheirOrderAndTextIdentifiersOnly) {
    // An entry without bundleId and one whose bundleId is a number still make entries, with no
    // identifier; the duplicate is kept, and the order stays as stored.
    Array stored{Dictionary{{"bundleId", "com.example.b"}}, Dictionary{}, Dictionary{{"bundleId", 5}}, Dictionary{{"bundleId", "com.example.b"}}};
    auto blacklist = Config::make(Dictionary{{"blacklist", stored}})->blacklist();
    ASSERT_EQ(blacklist.size(), 4u);
    EXPECT_EQ(blacklist[0]->bundleId(), "com.example.b");
    EXPECT_EQ(blacklist[1]->bundleId(), std::nullopt);
    EXPECT_EQ(blacklist[2]->bundleId(), std::nullopt);
    EXPECT_EQ(blacklist[3]->bundleId(), "com.example.b");  // not deduplicated
    EXPECT_EQ(BlacklistModel::make()->bundleId(), std::nullopt);
    EXPECT_TRUE(Config::decodeBlacklist({}).empty());
}

TEST_F(ConfigTest, EnumerationsFromRawValues) {
    // Raw values map to enumerations only when a case exists: 3 is fill and 5 none, 1 is single
    // and 2 none.
    EXPECT_EQ(zorvo::makeWindowDisplayMode(3), WindowDisplayMode::fill);
    EXPECT_EQ(zorvo::makeWindowDisplayMode(5), std::nullopt);
    EXPECT_EQ(zorvo::makeDesktopDisplayStyle(1), DesktopDisplayStyle::single);
    EXPECT_EQ(zorvo::makeDesktopDisplayStyle(2), std::nullopt);
    // The hash of a value made from a raw number equals that of the same enumerator, so both can
    // serve as one key.
    EXPECT_EQ(std::hash<WindowDisplayMode>{}(WindowDisplayMode::fill), std::hash<WindowDisplayMode>{}(*zorvo::makeWindowDisplayMode(3)));
}
