#include "Sim/Machine.h"

#include <gtest/gtest.h>

#include "Testing/MachineTest.h"

using namespace mac;

namespace {
class MachineProcessTest : public test::MachineTest {};
}  // namespace

TEST_F(MachineProcessTest, AProcessRecordHandedOutStaysAsItWasRead) {
    sim::Process p;
    p.bundleIdentifier = "com.example.notes";
    p.isCurrent = true;
    auto pid = machine().addProcess(p);
    auto before = machine().process(pid);
    machine().setProcessHidden(pid, true);
    EXPECT_FALSE(before->hidden);
    EXPECT_TRUE(machine().process(pid)->hidden);
    EXPECT_EQ(machine().currentProcess(), pid);
    // A second process marked as this very one takes its place.
    sim::Process other;
    other.isCurrent = true;
    auto second = machine().addProcess(other);
    EXPECT_EQ(machine().currentProcess(), second);
    EXPECT_FALSE(machine().process(pid)->isCurrent);
    machine().endProcess(second);
    EXPECT_EQ(machine().currentProcess(), std::nullopt);
}
