#include "KZKit/KVO.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {

// A settings-like object with two stored properties.
class Settings : public kz::KVO {
    MAC_OBJECT(Settings)
public:
    static std::shared_ptr<Settings> make() { return alloc<Settings>(); }
    using KVO::getAllProperties;

    void setA(std::int64_t v) {
        changeValueForKey("a", [&] { a_ = v; });
    }
    void setB(std::string v) {
        changeValueForKey("b", [&] { b_ = std::move(v); });
    }
    std::int64_t a_ = 0;
    std::string b_;
};

class DerivedSettings : public Settings {
    MAC_OBJECT(DerivedSettings)
public:
    static std::shared_ptr<DerivedSettings> make() { return alloc<DerivedSettings>(); }
    void setC(bool v) {
        changeValueForKey("c", [&] { c_ = v; });
    }
    bool c_ = false;
};

// A plain chain two levels below the root, for the ivar walk.
class Shape : public NSObject {
    MAC_OBJECT(Shape)
};
class Square : public Shape {
    MAC_OBJECT(Square)
};

// Another object whose changes the settings object may be told about.
class Other : public NSObject {
    MAC_OBJECT(Other)
public:
    static std::shared_ptr<Other> make() { return alloc<Other>(); }
    std::int64_t a_ = 0, x_ = 0;
};

struct Change {
    std::string keyPath;
    Value newValue, oldValue;
    bool operator==(const Change& o) const { return keyPath == o.keyPath && newValue == o.newValue && oldValue == o.oldValue; }
};

// Installs a handler that records every report; the list lives as long as the handler.
std::shared_ptr<std::vector<Change>> record(kz::KVO& object) {
    auto changes = std::make_shared<std::vector<Change>>();
    object.setKvoHandler([changes](const std::string& k, const Value& n, const Value& o) { changes->push_back({k, n, o}); });
    return changes;
}

}  // namespace

MAC_OBJECT_IMPL(Settings, kz::KVO, [](ObjCClass& c) {
    c.addIvar({"a", [](const NSObject& o) { return Value(static_cast<const Settings&>(o).a_); },
               [](NSObject& o, const Value& v) { static_cast<Settings&>(o).a_ = v.integerValue(); }});
    c.addIvar({"b", [](const NSObject& o) { return Value(static_cast<const Settings&>(o).b_); }, nullptr});
})
MAC_OBJECT_IMPL(DerivedSettings, Settings, [](ObjCClass& c) {
    c.addIvar({"c", [](const NSObject& o) { return Value(static_cast<const DerivedSettings&>(o).c_); }, nullptr});
})
MAC_OBJECT_IMPL(Shape, NSObject, [](ObjCClass& c) {
    c.addIvar({"width", [](const NSObject&) { return Value(1); }, nullptr});
    c.addIvar({"height", [](const NSObject&) { return Value(2); }, nullptr});
})
MAC_OBJECT_IMPL(Square, Shape, [](ObjCClass& c) { c.addIvar({"side", [](const NSObject&) { return Value(3); }, nullptr}); })
MAC_OBJECT_IMPL(Other, NSObject, [](ObjCClass& c) {
    c.addIvar({"a", [](const NSObject& o) { return Value(static_cast<const Other&>(o).a_); },
               [](NSObject& o, const Value& v) { static_cast<Other&>(o).a_ = v.integerValue(); }});
    c.addIvar({"x", [](const NSObject& o) { return Value(static_cast<const Other&>(o).x_); },
               [](NSObject& o, const Value& v) { static_cast<Other&>(o).x_ = v.integerValue(); }});
})

TEST(KVO, ReportsChangesOfStoredPropertiesWithNewAndOldValues) {
    auto settings = Settings::make();
    auto changes = record(*settings);
    settings->kvo(true);
    settings->setA(5);
    settings->setB("on");
    settings->setValueForKey(7, "a");
    EXPECT_EQ(*changes, (std::vector<Change>{{"a", 5, 0}, {"b", "on", ""}, {"a", 7, 5}}));

    settings->kvo(false);
    settings->setA(8);
    EXPECT_EQ(changes->size(), 3u);
}

TEST(KVO, EachRegistrationReportsOnceAndInheritedPropertiesAreWatched) {
    auto derived = DerivedSettings::make();
    auto changes = record(*derived);
    derived->kvo(true);
    derived->kvo(true);
    derived->setC(true);
    derived->setA(1);
    EXPECT_EQ(*changes, (std::vector<Change>{{"c", true, false}, {"c", true, false}, {"a", 1, 0}, {"a", 1, 0}}));

    changes->clear();
    derived->kvo(false);
    derived->setA(2);
    EXPECT_EQ(*changes, (std::vector<Change>{{"a", 2, 1}}));
    derived->kvo(false);
    derived->kvo(false);  // nothing left to remove: quietly refused
    derived->setA(3);
    EXPECT_EQ(changes->size(), 1u);
}

TEST(KVO, WithoutAHandlerChangesAreObservedButNothingIsCalled) {
    auto settings = Settings::make();
    auto changes = record(*settings);
    settings->setKvoHandler(nullptr);
    EXPECT_FALSE(settings->kvoHandler());
    settings->kvo(true);
    settings->setA(4);
    EXPECT_TRUE(changes->empty());
    EXPECT_EQ(settings->a_, 4);
}

TEST(KVO, OnlyTheClassesOwnPropertyNamesPassTheFilter) {
    auto settings = Settings::make();
    auto changes = record(*settings);
    auto other = Other::make();
    other->addObserver(settings, "x", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, nullptr);
    other->addObserver(settings, "a", NSKeyValueObservingOptionNew, nullptr);
    other->setValueForKey(9, "x");  // not a property of Settings: dropped
    other->setValueForKey(6, "a");  // the name alone decides, whoever changed
    settings->observeValueForKeyPath(std::nullopt, settings, Dictionary{{NSKeyValueChangeNewKey, 1}}, nullptr);
    EXPECT_EQ(*changes, (std::vector<Change>{{"a", 6, Value()}}));
}

TEST(KVO, PropertiesListTheClassFirstThenItsAncestorsAndNothingForTheRoot) {
    struct Case {
        const ObjCClass* cls;
        std::vector<std::string> names;
    };
    std::vector<Case> cases = {
        {&Square::classObject(), {"side", "width", "height"}},
        {&DerivedSettings::classObject(), {"c", "a", "b"}},
        {&Settings::classObject(), {"a", "b"}},
        {&kz::KVO::classObject(), {}},
        {&NSObject::classObject(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls->name());
        EXPECT_EQ(Settings::getAllProperties(*c.cls), c.names);
    }
}
