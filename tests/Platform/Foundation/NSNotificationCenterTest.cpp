#include "Foundation/NSNotificationCenter.h"

#include "Dispatch/DispatchQueue.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class Listener : public NSObject {
    MAC_OBJECT(Listener)
public:
    static std::shared_ptr<Listener> make() { return alloc<Listener>(); }
    std::vector<std::string> heard;
};
}  // namespace

MAC_OBJECT_IMPL(Listener, NSObject, [](ObjCClass& c) {
    c.addMethod("heard:", [](NSObject& self, const Value& n) {
        static_cast<Listener&>(self).heard.push_back(n.objectAs<NSNotification>()->name());
        return Value();
    });
})

class NSNotificationCenterTest : public test::MachineTest {};

TEST_F(NSNotificationCenterTest, FiltersByNameAndObjectAndSkipsGoneObservers) {
    auto center = NSNotificationCenter::make();
    auto sender = NSObject::make();
    auto any = Listener::make();
    auto onlySender = Listener::make();
    center->addObserver(any, "heard:", std::nullopt, nullptr);
    center->addObserver(onlySender, "heard:", "A", sender);
    center->post("A");
    center->post("A", sender);
    center->post("B", sender);
    EXPECT_EQ(any->heard, (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_EQ(onlySender->heard, (std::vector<std::string>{"A"}));

    std::weak_ptr<Listener> weak = any;
    any.reset();
    center->post("A", sender);  // the gone observer is skipped
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(onlySender->heard.size(), 2u);
}

TEST_F(NSNotificationCenterTest, BlockObserversLiveUntilTheirTokenIsRemoved) {
    auto center = NSNotificationCenter::make();
    int inline_ = 0, queued = 0;
    auto token = center->addObserverForName("X", nullptr, nullptr, [&](const auto&) { ++inline_; });
    auto mainToken = center->addObserverForName("X", nullptr, &DispatchQueue::main(), [&](const auto&) { ++queued; });
    DispatchQueue::global().async([center] { center->post("X"); });
    EXPECT_TRUE(runUntil([&] { return queued == 1; }));
    EXPECT_EQ(inline_, 1);
    center->removeObserver(token.get());
    center->removeObserver(mainToken.get(), "X", nullptr);
    center->post("X");
    runFor(0.1);
    EXPECT_EQ(inline_, 1);
    EXPECT_EQ(queued, 1);
}
