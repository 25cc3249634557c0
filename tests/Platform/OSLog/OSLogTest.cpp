/*
 * Checks how os_log and NSLog turn a format and arguments into captured LogSink entries, and how
 * LogFormat expands conversions. The fixture turns capture on so every test can read its entries
 * back in order.
 */
#include "OSLog/OSLog.h"

#include "OSLog/LogFormat.h"
#include "OSLog/LogSink.h"
#include "OSLog/NSLog.h"
#include "Testing/MachineTest.h"

using namespace mac;

class OSLogTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // With capture on, entries are kept for LogSink::captured() instead of going only to the
        // system.
        LogSink::setCapturing(true);
    }
};

TEST_F(OSLogTest, UnifiedEntriesCarryTheLogsSubsystemAndCategory) {
    auto log = OSLog::make("com.example.tool", "KZLog");
    os_log("%{public}@ at %{public}d", log, {"started", 3});
    // A null log gives a unified entry with empty subsystem and category.
    os_log("plain", nullptr);
    EXPECT_EQ(LogSink::captured(), (std::vector<LogEntry>{{LogDestination::unified, "com.example.tool", "KZLog", "started at 3"},
                                                          {LogDestination::unified, "", "", "plain"}}));
}

TEST_F(OSLogTest, ClassicEntriesHaveNoSubsystem) {
    // NSLog writes to the system destination with no subsystem or category, and non-ASCII text in
    // the format passes through unchanged.
    NSLog("%@\n[ %@ 第%d行 ] in %@", {"message", "run()", 42, "main.swift"});
    EXPECT_EQ(LogSink::captured(), (std::vector<LogEntry>{{LogDestination::system, "", "", "message\n[ run() 第42行 ] in main.swift"}}));
}

TEST_F(OSLogTest, FormatExpandsConversionsAndKeepsWhatItDoesNotKnow) {
    struct Case {
        const char* format;
        std::vector<Value> arguments;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"%@|%{public}@|%{private}@", {"a", Array{}, nullptr}, "a|(\n)|(null)"},
        {"%d %ld %lld %i", {-1, 2, "3", 4.9}, "-1 2 3 4"},
        {"%u %zu", {7u, 8}, "7 8"},
        {"%f", {1.5}, "1.500000"},
        {"%s and %@", {"text"}, "text and (null)"},
        {"100%% of %q and %", {}, "100% of %q and %"},
        {"%@ keeps %d in the message", {"50%d"}, "50%d keeps (null) in the message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(LogFormat(c.format, c.arguments), c.expected);
    }
}
