/*
 * Checks the runtime's class records, selector dispatch, key-value observing and associated
 * objects on small NSObject subclasses. Each class registers its ivars and methods through
 * MAC_OBJECT_IMPL, and lookups on a subclass fall back to its superclass's table. Point's setter
 * reports through changeValueForKey, so observers added with addObserver see old and new values.
 */
#include "ObjC/NSObject.h"

#include <gtest/gtest.h>

using namespace mac;

namespace {
class Point : public NSObject {
    MAC_OBJECT(Point)
public:
    static std::shared_ptr<Point> make() { return alloc<Point>(); }
    std::int64_t x() const { return x_; }
    void setX(std::int64_t v) {
        // The write happens inside changeValueForKey, so observers can be given the value before
        // and after it.
        changeValueForKey("x", [&] { x_ = v; });
    }
    std::int64_t x_ = 0;
    std::string label_;
};

class Point3 : public Point {
    MAC_OBJECT(Point3)
public:
    static std::shared_ptr<Point3> make() { return alloc<Point3>(); }
    double z_ = 0;
};

class KeyWatcher : public NSObject {
    MAC_OBJECT(KeyWatcher)
public:
    static std::shared_ptr<KeyWatcher> make() { return alloc<KeyWatcher>(); }
    void observeValueForKeyPath(const std::optional<std::string>& keyPath, const std::shared_ptr<NSObject>&, const Dictionary& change,
                                void*) override {
        seen.push_back({keyPath.value_or(""), change[NSKeyValueChangeNewKey], change[NSKeyValueChangeOldKey]});
    }
    struct Seen {
        std::string key;
        Value newValue, oldValue;
    };
    std::vector<Seen> seen;
};
}  // namespace

// x has both a getter and a setter, which setValueForKey uses; label has a null setter; double:
// takes the receiver and one Value argument.
MAC_OBJECT_IMPL(Point, NSObject, [](ObjCClass& c) {
    c.addIvar({"x", [](const NSObject& o) { return Value(static_cast<const Point&>(o).x_); },
               [](NSObject& o, const Value& v) { static_cast<Point&>(o).x_ = v.integerValue(); }});
    c.addIvar({"label", [](const NSObject& o) { return Value(static_cast<const Point&>(o).label_); }, nullptr});
    c.addMethod("double:", [](NSObject&, const Value& v) { return Value(v.integerValue() * 2); });
})
MAC_OBJECT_IMPL(Point3, Point, [](ObjCClass& c) {
    // Point3 registers only z, so Point's record still lists just its own two ivars.
    c.addIvar({"z", [](const NSObject& o) { return Value(static_cast<const Point3&>(o).z_); }, nullptr});
})
MAC_OBJECT_IMPL(KeyWatcher, NSObject)

TEST(NSObject, ClassRecordsListIvarsPerClassInOrder) {
    auto p = Point3::make();
    EXPECT_EQ(p->objcClass().name(), "Point3");
    EXPECT_EQ(p->objcClass().superclass(), &Point::classObject());
    // Each class lists only the ivars it registered, in registration order.
    ASSERT_EQ(Point::classObject().ivars().size(), 2u);
    EXPECT_EQ(Point::classObject().ivars()[1].name, "label");
    EXPECT_TRUE(p->isKindOfClass(Point::classObject()));
    EXPECT_FALSE(Point::make()->isKindOfClass(Point3::classObject()));
}

TEST(NSObject, SelectorsDispatchThroughTheMethodTableAndCanBeExchanged) {
    auto p = Point::make();
    EXPECT_TRUE(p->respondsToSelector("double:"));
    EXPECT_FALSE(p->respondsToSelector("triple:"));
    EXPECT_EQ(p->performSelector("double:", 21), Value(42));
    // An unknown selector returns a null Value rather than failing.
    EXPECT_TRUE(p->performSelector("triple:", 1).isNull());

    // negate: is added to the subclass only.
    Point3::classObject().addMethod("negate:", [](NSObject&, const Value& v) { return Value(-v.integerValue()); });
    // Exchanging on Point3 swaps only Point3's entries, so Point3's double: now negates while
    // Point keeps doubling.
    EXPECT_TRUE(Point3::classObject().exchangeImplementations("double:", "negate:"));
    auto q = Point3::make();
    EXPECT_EQ(q->performSelector("double:", 5), Value(-5));
    EXPECT_EQ(q->performSelector("negate:", 5), Value(10));
    EXPECT_EQ(p->performSelector("double:", 5), Value(10));  // the superclass keeps its own
    EXPECT_TRUE(Point3::classObject().exchangeImplementations("double:", "negate:"));  // and back
    EXPECT_EQ(q->performSelector("double:", 5), Value(10));

    // What the subclass answered from its superclass follows a later exchange there.
    Point::classObject().addMethod("halve:", [](NSObject&, const Value& v) { return Value(v.integerValue() / 2); });
    Point::classObject().addMethod("quarter:", [](NSObject&, const Value& v) { return Value(v.integerValue() / 4); });
    // q answers halve: from Point's table, so after Point's exchange it gets quarter's body: 8 / 4
    // = 2.
    EXPECT_EQ(q->performSelector("halve:", 8), Value(4));
    EXPECT_TRUE(Point::classObject().exchangeImplementations("halve:", "quarter:"));
    EXPECT_EQ(q->performSelector("halve:", 8), Value(2));
    EXPECT_TRUE(Point::classObject().exchangeImplementations("halve:", "quarter:"));
    EXPECT_EQ(q->performSelector("halve:", 8), Value(4));
}

TEST(NSObject, KeyValueObservingReportsNewAndOldValues) {
    auto p = Point::make();
    auto w = KeyWatcher::make();
    // New and Old options make the change dictionary carry both values.
    p->addObserver(w, "x", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld, nullptr);
    p->setX(3);
    // setValueForKey also notifies, here with old value 3 and new value 7.
    p->setValueForKey(7, "x");
    ASSERT_EQ(w->seen.size(), 2u);
    EXPECT_EQ(w->seen[1].key, "x");
    EXPECT_EQ(w->seen[1].newValue, Value(7));
    EXPECT_EQ(w->seen[1].oldValue, Value(3));
    EXPECT_TRUE(p->removeObserver(w.get(), "x"));
    // A second removal returns false, since no observation is left.
    EXPECT_FALSE(p->removeObserver(w.get(), "x"));
    p->setX(9);
    // After removal, setX adds no further notification.
    EXPECT_EQ(w->seen.size(), 2u);
}

TEST(NSObject, AssociatedObjectsLiveWithTheObject) {
    // The key is the address of this static, not its value.
    static const char key = 0;
    auto p = Point::make();
    auto tracker = std::make_shared<int>(1);
    std::weak_ptr<int> weak = tracker;
    p->setAssociatedObject(&key, tracker);
    tracker.reset();
    // The object keeps the associated value alive after the test's own pointer is reset.
    ASSERT_TRUE(p->associated<std::shared_ptr<int>>(&key));
    p->setAssociatedObject(&key, {});
    EXPECT_FALSE(p->associatedObject(&key).has_value());
    // Setting an empty value removes the association and releases the int it held.
    EXPECT_TRUE(weak.expired());
}
