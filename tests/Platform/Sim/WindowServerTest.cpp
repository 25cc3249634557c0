#include "Sim/WindowServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Sim/Machine.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

class WindowServerTest : public test::MachineTest {
protected:
    sim::WindowServer& server() { return machine().windowServer(); }
    std::uint32_t add(std::int32_t owner, std::int64_t level) {
        sim::Window w;
        w.ownerPid = owner;
        w.level = level;
        w.frame = CGRect::make(0, 0, 100, 100);
        return server().addWindow(w);
    }
    static std::vector<std::uint32_t> numbers(const std::vector<sim::WindowRef>& windows) {
        std::vector<std::uint32_t> out;
        for (const auto& w : windows) out.push_back(w->number);
        return out;
    }
};

// The order as the window server promises it, kept the plain way: one list, front to back, sorted by
// level; each move takes the window out and puts it back where the rule says.
class PlainOrder {
public:
    struct Entry {
        std::uint32_t number;
        std::int32_t owner;
        std::int64_t level;
    };
    void add(Entry e) { insertFrontOf(e); }
    void remove(std::uint32_t number) { take(number); }
    void orderFront(std::uint32_t number) { insertFrontOf(take(number)); }
    void orderBack(std::uint32_t number) {
        Entry e = take(number);
        auto at = std::find_if(list_.begin(), list_.end(), [&](const Entry& x) { return x.level < e.level; });
        list_.insert(at, e);
    }
    void orderRelative(std::uint32_t number, bool above, std::uint32_t other) {
        Entry e = take(number);
        auto at = find(other);
        e.level = at->level;
        list_.insert(above ? at : at + 1, e);
    }
    void orderFrontOwner(std::int32_t owner) {
        std::stable_partition(list_.begin(), list_.end(), [&](const Entry& e) { return e.owner == owner; });
        std::stable_sort(list_.begin(), list_.end(), [](const Entry& a, const Entry& b) { return a.level > b.level; });
    }
    void setLevel(std::uint32_t number, std::int64_t level) {
        Entry e = take(number);
        bool changed = e.level != level;
        e.level = level;
        if (changed) return insertFrontOf(e);
        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(taken_), e);
    }
    std::vector<std::uint32_t> all() const {
        std::vector<std::uint32_t> out;
        for (const auto& e : list_) out.push_back(e.number);
        return out;
    }
    std::vector<std::uint32_t> of(std::int32_t owner) const {
        std::vector<std::uint32_t> out;
        for (const auto& e : list_)
            if (e.owner == owner) out.push_back(e.number);
        return out;
    }
    const std::vector<Entry>& list() const { return list_; }

private:
    std::vector<Entry>::iterator find(std::uint32_t number) {
        return std::find_if(list_.begin(), list_.end(), [&](const Entry& e) { return e.number == number; });
    }
    Entry take(std::uint32_t number) {
        auto at = find(number);
        taken_ = static_cast<std::size_t>(at - list_.begin());
        Entry e = *at;
        list_.erase(at);
        return e;
    }
    void insertFrontOf(const Entry& e) {
        auto at = std::find_if(list_.begin(), list_.end(), [&](const Entry& x) { return x.level <= e.level; });
        list_.insert(at, e);
    }
    std::vector<Entry> list_;
    std::size_t taken_ = 0;
};

}  // namespace

// Thousands of additions, removals and moves of every kind, on few levels and owners so that the
// moves crowd into the same places: the server's order, and each owner's, stay those of the plain
// list after every step.
TEST_F(WindowServerTest, EveryMoveKeepsTheOrderByLevelThenByMove) {
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    PlainOrder plain;
    const std::int64_t levels[] = {0, 0, 0, 3, 24};
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        auto list = plain.list();
        int action = list.size() < 3 ? 0 : pick(8);
        std::uint32_t any = list.empty() ? 0 : list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))].number;
        switch (action) {
            case 0: {
                std::int32_t owner = 1 + pick(4);
                std::int64_t level = levels[pick(5)];
                plain.add({add(owner, level), owner, level});
                break;
            }
            case 1:
                if (list.size() > 40) {
                    ASSERT_TRUE(server().removeWindow(any));
                    plain.remove(any);
                }
                break;
            case 2:
                ASSERT_TRUE(server().orderFront(any));
                plain.orderFront(any);
                break;
            case 3:
                ASSERT_TRUE(server().orderBack(any));
                plain.orderBack(any);
                break;
            case 4: {
                std::uint32_t other = list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))].number;
                bool above = pick(2) == 0;
                ASSERT_EQ(server().orderRelative(any, above, other), any != other);
                if (any != other) plain.orderRelative(any, above, other);
                break;
            }
            case 5: {
                std::int32_t owner = 1 + pick(4);
                server().orderFrontOwner(owner);
                plain.orderFrontOwner(owner);
                break;
            }
            case 6: {
                std::int64_t level = levels[pick(5)];
                ASSERT_TRUE(server().update(any, [level](sim::Window& w) { w.level = level; }));
                plain.setLevel(any, level);
                break;
            }
            default:
                // Front again and again just behind the higher levels: the place every activation takes.
                for (int i = 0; i < 30; ++i) {
                    ASSERT_TRUE(server().orderFront(any));
                    plain.orderFront(any);
                    any = list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))].number;
                }
                break;
        }
        ASSERT_EQ(numbers(server().windows()), plain.all());
        for (std::int32_t owner = 1; owner <= 4; ++owner) ASSERT_EQ(numbers(server().windows(owner)), plain.of(owner));
    }
}

TEST_F(WindowServerTest, AnOwnerAlreadyInFrontIsNoChangeAndItsWindowsGoWithIt) {
    int changes = 0;
    int token = machine().addSystemObserver([&](sim::Machine::SystemEvent event) { changes += event == sim::Machine::SystemEvent::windowsChanged; });
    auto a1 = add(1, 0), b1 = add(2, 0), a2 = add(1, 0), floating = add(2, 3);
    // Front to back: floating (level 3), then a2, b1, a1.
    changes = 0;
    server().orderFrontOwner(2);
    EXPECT_EQ(numbers(server().windows()), (std::vector<std::uint32_t>{floating, b1, a2, a1}));
    EXPECT_EQ(changes, 1);
    server().orderFrontOwner(2);
    EXPECT_EQ(changes, 1) << "nothing moved";
    server().removeWindowsOf(2);
    EXPECT_EQ(numbers(server().windows()), (std::vector<std::uint32_t>{a2, a1}));
    EXPECT_TRUE(server().windows(2).empty());
    EXPECT_FALSE(server().window(b1));
    machine().removeObserver(token);
}

TEST_F(WindowServerTest, ARecordHandedOutStaysAsItWasRead) {
    auto number = add(1, 0);
    auto before = server().window(number);
    ASSERT_TRUE(server().update(number, [](sim::Window& w) { w.title = "Renamed"; }));
    EXPECT_EQ(before->title, "");
    EXPECT_EQ(server().window(number)->title, "Renamed");
    // An owner given to another process moves with it.
    ASSERT_TRUE(server().update(number, [](sim::Window& w) { w.ownerPid = 9; }));
    EXPECT_TRUE(server().windows(1).empty());
    EXPECT_EQ(numbers(server().windows(9)), (std::vector<std::uint32_t>{number}));
}
