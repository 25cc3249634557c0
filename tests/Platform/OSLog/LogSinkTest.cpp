/*
 * Checks LogSink's capture mode: while capturing, written entries are kept in order until cleared,
 * writes outside capture are not kept, and a machine reset clears both the entries and the mode.
 */
#include "OSLog/LogSink.h"

#include "Testing/MachineTest.h"

using namespace mac;

class LogSinkTest : public test::MachineTest {};

TEST_F(LogSinkTest, CaptureKeepsEveryEntryInOrderUntilCleared) {
    LogSink::setCapturing(true);
    LogEntry first{LogDestination::unified, "com.example", "KZLog", "one"};
    // Empty subsystem and category are valid entries and compare equal to themselves.
    LogEntry second{LogDestination::system, "", "", "two"};
    LogSink::write(first);
    LogSink::write(second);
    EXPECT_EQ(LogSink::captured(), (std::vector<LogEntry>{first, second}));
    LogSink::clearCaptured();
    EXPECT_TRUE(LogSink::captured().empty());
    // Clearing drops the entries but leaves capture on.
    EXPECT_TRUE(LogSink::isCapturing());
}

TEST_F(LogSinkTest, OutsideCaptureEntriesGoToTheSystemAndAreNotKept) {
    LogSink::setCapturing(true);
    LogSink::write({LogDestination::system, "", "", "kept"});
    LogSink::setCapturing(false);
    LogSink::write({LogDestination::system, "", "", "to syslog"});
    // Only the entry written while capturing was kept.
    EXPECT_EQ(LogSink::captured().size(), 1u);
}

TEST_F(LogSinkTest, MachineResetDropsCapturesAndLeavesCaptureMode) {
    LogSink::setCapturing(true);
    LogSink::write({LogDestination::system, "", "", "before reset"});
    // Reset turns capture off as well as dropping the stored entries.
    machine().reset();
    EXPECT_FALSE(LogSink::isCapturing());
    EXPECT_TRUE(LogSink::captured().empty());
}
