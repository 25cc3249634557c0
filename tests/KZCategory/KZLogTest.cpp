/*
 * Drives KZLog and the KZLOG macro against a fixture whose sink records every entry, toggling the
 * process-wide switches KZ_LOG_RELEASE, without which nothing is written, and KZ_LOG_MORE, which
 * appends the caller's function, line and file name. The simulated OS version picks the
 * destination: major 26 and above goes to the unified log under the bundle's identifier with
 * category KZLog, anything older to the classic system log with empty subsystem and category. The
 * text is the style prefix and a space, then the values.
 */
#include "KZLog.h"

#include "KZLogFixture.h"

using namespace mac;
// Names, not the namespace: in a unity batch a using-directive reaches the sources after it.
using kz::KZLog;
using kz::KZLogStyle;
using kz::KZ_LOG_MORE;
using kz::KZ_LOG_RELEASE;

class KZLogTest : public kz::test::KZLogFixture {};

TEST_F(KZLogTest, SilentWhileLoggingIsOff) {
    // Logging is never switched on here, so even a failure style produces no entry.
    KZLog({"a"}, KZLogStyle::failure(), "/src/App.swift", "run()", 1);
    EXPECT_TRUE(LogSink::captured().empty());
}

TEST_F(KZLogTest, WorkedExampleReachesTheClassicLogBefore26) {
    machine().setOSVersion({15, 3, 0});
    KZ_LOG_RELEASE = true;
    // With two values each is followed by 👈 and they are joined by a newline; the dictionary
    // prints as braces around tab-indented quoted pairs.
    KZLog({"a", Dictionary{{"k", "v"}}}, KZLogStyle::default_(), "/src/App.swift", "run()", 1);
    // No values still yields an entry, with empty text.
    KZLog({}, KZLogStyle::default_(), "/src/App.swift", "run()", 2);
    // A single value carries no 👈 marker; the default style above added no prefix and no space,
    // this one adds ✅ and a space.
    KZLog({"done"}, KZLogStyle::success(), "/src/App.swift", "run()", 3);
    EXPECT_EQ(LogSink::captured(), (std::vector<LogEntry>{{LogDestination::system, "", "", "a👈\n{\n\t\"k\": \"v\"\n}👈"},
                                                          {LogDestination::system, "", "", ""},
                                                          {LogDestination::system, "", "", "✅ done"}}));
}

TEST_F(KZLogTest, DestinationFollowsTheSystemAndTheSuffixFollowsTheSwitch) {
    useMainBundle({{"CFBundleIdentifier", "cn.mirelon.ZorvoTool"}, {"CFBundleName", "ZorvoTool"}});
    struct Case {
        sim::OSVersion os;
        bool more;
        LogEntry expected;
    };
    // Only the last path component of the file is kept, after the function and line number.
    const std::string suffix = "\n[ reload() 第42行 ] in AppDelegate.swift";
    const std::vector<Case> cases = {
        {{26, 0, 0}, false, {LogDestination::unified, "cn.mirelon.ZorvoTool", "KZLog", "⚠️ x"}},
        {{26, 0, 0}, true, {LogDestination::unified, "cn.mirelon.ZorvoTool", "KZLog", "⚠️ x" + suffix}},
        {{15, 7, 1}, false, {LogDestination::system, "", "", "⚠️ x"}},
        {{15, 7, 1}, true, {LogDestination::system, "", "", "⚠️ x" + suffix}},
    };
    KZ_LOG_RELEASE = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.os.major) + (c.more ? " with suffix" : ""));
        LogSink::clearCaptured();
        machine().setOSVersion(c.os);
        KZ_LOG_MORE = c.more;
        KZLog({"x"}, KZLogStyle::warning(), "/Users/dev/Zorvo/Classes/Main/AppDelegate.swift", "reload()", 42);
        EXPECT_EQ(LogSink::captured(), std::vector<LogEntry>{c.expected});
    }
}

TEST_F(KZLogTest, UnifiedSubsystemFallsBackToTheDisplayName) {
    // Without CFBundleIdentifier the subsystem comes from CFBundleDisplayName.
    useMainBundle({{"CFBundleDisplayName", "Zorvo Tool"}});
    machine().setOSVersion({26, 1, 0});
    KZ_LOG_RELEASE = true;
    KZLog({"x"}, KZLogStyle::default_(), "f", "g", 1);
    ASSERT_EQ(LogSink::captured().size(), 1u);
    EXPECT_EQ(LogSink::captured()[0].subsystem, "Zorvo Tool");
}

TEST_F(KZLogTest, ThroughTheMacroAListIsOneValue) {
    KZ_LOG_RELEASE = true;
    const mac::Array list{1, "b"};  // as a caller holds a list
    const Dictionary dictionary{{"k", "v"}};
    // A list passed alone prints as one bracketed value rather than being spread into separate
    // values; an empty list still prints its brackets.
    KZLOG(KZLogStyle::default_(), list);
    KZLOG(KZLogStyle::default_(), Array{});
    KZLOG(KZLogStyle::default_(), list, dictionary);
    KZLOG(KZLogStyle::default_());
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"[\n\t1,\n\tb\n]", "[\n]", "[\n\t1,\n\tb\n]👈\n{\n\t\"k\": \"v\"\n}👈", ""}));
}

TEST_F(KZLogTest, WithLoggingOffTheMacroBuildsNothing) {
    // Separate counts: the order in which the style and the values are built is the compiler's.
    int styles = 0, values = 0;
    auto value = [&] {
        ++values;
        return Value("x");
    };
    KZLOG(KZLogStyle::number(++styles), value());
    // Zero shows the macro evaluated neither the style nor the value while logging was off.
    EXPECT_EQ(styles + values, 0);
    KZ_LOG_RELEASE = true;
    KZLOG(KZLogStyle::number(++styles), value());
    EXPECT_EQ(styles, 1);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(loggedTexts(), std::vector<std::string>{"1️⃣ x"});
}

TEST_F(KZLogTest, MacroPassesTheCallersPlace) {
    KZ_LOG_RELEASE = true;
    KZ_LOG_MORE = true;
    // The macro on the next line must report this number, showing it captures the caller's line
    // and not one of its own.
    const int line = __LINE__ + 1;
    KZLOG(KZLogStyle::number(1), "here", 2);
    EXPECT_EQ(loggedTexts(), std::vector<std::string>{"1️⃣ here👈\n2👈\n[ TestBody 第" + std::to_string(line) + "行 ] in KZLogTest.cpp"});
}
