#include "KZKit/Process.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWorkspace.h"
#include "KZCategory/KZLogFixture.h"
#include "Sim/StandInPrograms.h"

using namespace mac;

namespace {

class KitProcessTest : public kz::test::KZLogFixture {
protected:
    void SetUp() override {
        KZLogFixture::SetUp();
        kz::KZ_LOG_RELEASE = true;
        ASSERT_TRUE(sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
    }
    // The one line logged since the last call.
    std::string logged() {
        auto texts = loggedTexts();
        std::string last = texts.size() > seen_ ? texts.back() : "";
        EXPECT_EQ(texts.size(), seen_ + 1);
        seen_ = texts.size();
        return last;
    }

private:
    std::size_t seen_ = 0;
};

}  // namespace

TEST_F(KitProcessTest, ShellCommandsAnswerWithTheirTrimmedOutput) {
    struct Case {
        std::string command;
        std::optional<std::vector<std::string>> argus;
        std::optional<std::string> result;
        std::string log;
    };
    std::vector<Case> cases{
        {"echo hi", std::nullopt, "hi", "✅ cmd '/bin/bash -c echo hi' 执行成功:\nhi"},
        {"true", std::nullopt, "", "✅ cmd '/bin/bash -c true' 执行成功:\n"},
        {"echo \"$1\"", std::vector<std::string>{"zero", "one"}, "one", "✅ cmd '/bin/bash -c echo \"$1\"' 执行成功:\none"},
        {"echo \"$0\"", std::vector<std::string>{"zero"}, "zero", "✅ cmd '/bin/bash -c echo \"$0\"' 执行成功:\nzero"},
        {"printf '  spaced \\n\\n'", std::nullopt, "spaced", "✅ cmd '/bin/bash -c printf '  spaced \\n\\n'' 执行成功:\nspaced"},
        {"printf '\\377\\376'", std::nullopt, "", "✅ cmd '/bin/bash -c printf '\\377\\376'' 执行成功:\n"},
        {"echo out; echo ' bad ' >&2; exit 3", std::nullopt, std::nullopt, "❌ cmd '/bin/bash -c echo out; echo ' bad ' >&2; exit 3' 执行失败: bad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(kz::ExecuteCMD(c.command, c.argus), c.result);
        EXPECT_EQ(logged(), c.log);
    }
}

TEST_F(KitProcessTest, ALargeOutputIsCollectedWhole) {
    auto output = kz::ExecuteCMD("head -c 3000000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero >&2");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->size(), 3000000u);
    EXPECT_EQ(output->find_first_not_of('a'), std::string::npos);
}

TEST_F(KitProcessTest, OutputBeyondTheBoundIsCutAtACharacterAndTheResultSaysSo) {
    // Six million "€" of three bytes each: 16 MiB ends one byte into a character. (Unlogged: the
    // log would format the whole output.)
    kz::KZ_LOG_RELEASE = false;
    auto output = kz::ExecuteCMD("yes € | tr -d '\\n' | head -c 18000000");
    ASSERT_TRUE(output);
    const std::size_t kept = 3 * 5592405;  // whole characters only: the text is UTF-8, so not empty
    const std::string note = "\n[output cut: 1222784 bytes after the first 16 MiB dropped]";
    ASSERT_EQ(output->size(), kept + note.size());
    EXPECT_EQ(output->substr(kept - 6), "€€" + note);
}

TEST_F(KitProcessTest, ArgumentsHoldingANulAreRefusedNotCut) {
    const std::string refused = "An argument holds a NUL character, which no program can receive.";
    const std::string nul("a\0b", 3);
    EXPECT_EQ(kz::ExecuteCustomCMD("/bin/echo", {"x", nul}), std::nullopt);
    EXPECT_EQ(logged(), "❌ custom cmd '/bin/echo x " + nul + "' 发生错误: " + refused);
    EXPECT_EQ(kz::ExecuteCMD("echo \"$1\"", std::vector<std::string>{"zero", nul}), std::nullopt);
    EXPECT_EQ(logged(), "❌ cmd '/bin/bash -c echo \"$1\"' 发生错误: " + refused);
}

TEST_F(KitProcessTest, CustomCommandsRunTheExecutableWithExactlyTheArguments) {
    EXPECT_EQ(kz::ExecuteCustomCMD("/bin/echo", {"a  b", "c"}), "a  b c");
    EXPECT_EQ(logged(), "✅ custom cmd '/bin/echo a  b c' 执行成功:\na  b c");
    EXPECT_EQ(kz::ExecuteCustomCMD("/bin/sh", {"-c", "echo no >&2; exit 1"}), std::nullopt);
    EXPECT_EQ(logged(), "❌ custom cmd '/bin/sh -c echo no >&2; exit 1' 执行失败: no");
    EXPECT_EQ(kz::ExecuteCustomCMD("/Applications/none", {"x"}), std::nullopt);
    EXPECT_EQ(logged(), "❌ custom cmd '/Applications/none x' 发生错误: The file “none” doesn’t exist.");
}

TEST_F(KitProcessTest, FilePathsOpenThroughOpen) {
    EXPECT_FALSE(kz::OpenFilePath("/Users/tester/missing.txt"));
    EXPECT_EQ(logged(), "OpenFilePath: /Users/tester/missing.txt error: The file /Users/tester/missing.txt does not exist.\n");

    mac::sim::installBundle("/Applications/Demo.app", Dictionary{{"CFBundleExecutable", "Demo"}});
    std::string executable = host("/Applications/Demo.app/Contents/MacOS/Demo");
    std::ofstream(executable) << "#!/bin/sh\ntouch \"$HOME/opened\"\n";
    chmod(executable.c_str(), 0755);
    EXPECT_TRUE(kz::OpenFilePath("/Applications/Demo.app"));
    EXPECT_EQ(loggedTexts().size(), 1u) << "success logs nothing";
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(host("/Users/tester/opened")); }));
}

TEST_F(KitProcessTest, APathThatLooksLikeAnOptionReachesOpenAsAPath) {
    std::string folder = std::filesystem::current_path().string();
    for (std::string path : {"-R", "-aTerminal", "--help"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(kz::OpenFilePath(path));
        EXPECT_EQ(logged(), "OpenFilePath: " + path + " error: The file " + folder + "/" + path + " does not exist.\n");
    }
}

TEST_F(KitProcessTest, LinksOpenThroughTheWorkspace) {
    EXPECT_TRUE(kz::OpenUrl("https://example.com/page"));
    EXPECT_EQ(logged(), "Open url: https://example.com/page");
    EXPECT_FALSE(kz::OpenUrl("no link at all"));
    EXPECT_EQ(logged(), "Open url: no link at all");
    EXPECT_FALSE(kz::OpenUrl("unknown-scheme://x"));
    logged();
    ASSERT_EQ(NSWorkspace::shared()->openedURLs().size(), 1u);
    EXPECT_EQ(NSWorkspace::shared()->openedURLs()[0].absoluteString(), "https://example.com/page");
}

TEST_F(KitProcessTest, RestartStartsANewInstanceAndTerminates) {
    runAsBundle("com.example.restart", Dictionary{{"CFBundleExecutable", "Restart"}});
    std::string executable = host("/Applications/com.example.restart.app/Contents/MacOS/Restart");
    std::ofstream(executable) << "#!/bin/sh\ntouch \"$HOME/restarted\"\n";
    chmod(executable.c_str(), 0755);
    int terminations = NSApplication::shared()->terminateCount();
    kz::RestartApp();
    EXPECT_EQ(NSApplication::shared()->terminateCount(), terminations + 1);
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(host("/Users/tester/restarted")); }));
    EXPECT_TRUE(loggedTexts().empty());
}
