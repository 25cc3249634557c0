#include "KZKit/String+KZPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Foundation/Process.h"
#include "Testing/MachineTest.h"

using kz::parseFilePaths;
using kz::shellFilePath;
using Paths = std::vector<std::string>;

namespace {

class StringPathTest : public mac::test::MachineTest {
protected:
    // What a POSIX shell makes of the word.
    std::string evaluated(const std::string& word) {
        auto process = mac::Process::make();
        process->setLaunchPath("/bin/sh");
        process->setArguments({"-c", "printf %s " + word});
        auto out = mac::Pipe::make();
        process->setStandardOutput(out);
        EXPECT_TRUE(process->run());
        process->waitUntilExit();
        auto data = out->readDataToEndOfFile();
        return std::string(data.begin(), data.end());
    }

    // Always below the machine's root, even for a path outside the Mac's own areas: once it exists
    // there, the machine maps the path to it (never write through host() to the real "/bin").
    void writeFile(const std::string& macPath, const std::string& text, mode_t mode = 0644) {
        ASSERT_FALSE(rootFolder().empty());
        std::string file = rootFolder() + macPath;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << text;
        chmod(file.c_str(), mode);
        ASSERT_EQ(host(macPath), file);
    }
};

}  // namespace

TEST_F(StringPathTest, ShellPathsRoundTripAsOneWord) {
    const std::vector<std::string> texts{"it's", "'", "''", "$HOME", "`id`", "a;b", "$(id)", "a b", "a\nb", "\\", "\"", "", "*"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::string word = shellFilePath(text);
        EXPECT_EQ(word.front(), '\'');
        EXPECT_EQ(evaluated(word), text);
        if (!text.empty()) {
            EXPECT_EQ(parseFilePaths(word), Paths{text});
        }
    }
    EXPECT_EQ(shellFilePath(""), "''");
    EXPECT_EQ(shellFilePath("it's"), "'it'\\''s'");
}

TEST_F(StringPathTest, OnlyBlanksSeparateWordsAndNothingIsRun) {
    std::string marker = host("/Users/tester/ran");
    struct Case {
        std::string text;
        Paths paths;
    };
    const std::vector<Case> cases{
        {"/tmp/a /tmp/b\\ c", {"/tmp/a", "/tmp/b c"}},
        {"a;b", {"a;b"}},
        {"a ; b", {"a", ";", "b"}},
        {"a;touch " + marker, {"a;touch", marker}},
        {"$HOME ${HOME} \"$HOME\"", {"$HOME", "${HOME}", "$HOME"}},
        {"`touch " + marker + "`", {"`touch", marker + "`"}},
        {"\"`touch " + marker + "`\"", {"`touch " + marker + "`"}},
        {"$(touch " + marker + ")", {"$(touch", marker + ")"}},
        {"a|b a&b a&&b <in >out 2>&1 (sub) {x,y} ((1))", {"a|b", "a&b", "a&&b", "<in", ">out", "2>&1", "(sub)", "{x,y}", "((1))"}},
        {"~/x * ?.txt #c x=1 !!", {"~/x", "*", "?.txt", "#c", "x=1", "!!"}},
        {"'a b' \"c d\" e\\ f", {"a b", "c d", "e f"}},
        {"'it'\\''s' \"a\\\"b\" 'x\"y'", {"it's", "a\"b", "x\"y"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"'line\nbreak' \"two\nlines\"", {"line\nbreak", "two\nlines"}},
        {"", {}},
        {"   ", {}},
        {"'' \"\" a", {"a"}},
        {"'open", {}},
        {"a \"open", {}},
        {"bad\xff", {}},
        {std::string("nul\0byte", 8), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFilePaths(c.text), c.paths);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(StringPathTest, TheShellReadsNoStartUpFileOfTheUser) {
    // The child's home is the console user's: its start-up files would print words of their own.
    for (const char* file : {"/.zshenv", "/.zshrc", "/.zprofile", "/.zlogin"}) writeFile(home() + file, "print -rN -- /from/startup\n");
    EXPECT_EQ(parseFilePaths("/a /b"), (Paths{"/a", "/b"}));
}

TEST_F(StringPathTest, AShellThatCannotStartOrFailsGivesNoPaths) {
    // A "/bin/zsh" inside the machine's root takes the place of the real one.
    writeFile("/bin/zsh", "#!/bin/sh\nexit 3\n", 0755);
    EXPECT_EQ(parseFilePaths("/a"), Paths{});

    writeFile("/bin/zsh", "not a program", 0644);
    testing::internal::CaptureStdout();
    EXPECT_EQ(parseFilePaths("/a"), Paths{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "parseFilePaths error: The file “zsh” couldn’t be opened because you don’t have permission to view it.\n");
}

TEST(StringPathWrappers, ThePlatformsPathOperations) {
    EXPECT_EQ(kz::pathExtension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(kz::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(kz::deletingPathExtension("/a/b.txt"), "/a/b");
    EXPECT_EQ(kz::deletingLastPathComponent("/a/b.txt"), "/a");
    EXPECT_EQ(kz::pathComponents("/a/b"), (Paths{"/", "a", "b"}));
    EXPECT_EQ(kz::appendingPathComponent("/a", "b"), "/a/b");
    EXPECT_EQ(kz::appendingPathExtension("/a/b", "txt"), "/a/b.txt");
    EXPECT_EQ(kz::appendingPathExtension("", "txt"), std::nullopt);
    EXPECT_EQ(kz::appendingPathExtension("/a/b", ""), std::nullopt);
    EXPECT_EQ(kz::resolvingSymlinksInPath("/a/./b/../c"), "/a/c");
    EXPECT_EQ(kz::fileUrl("/a b").absoluteString(), "file:///a%20b");
    EXPECT_EQ(kz::url("https://example.com/x")->host(), "example.com");
    EXPECT_FALSE(kz::url("not a link"));
}

TEST_F(StringPathTest, FileLinksOfFoldersEndWithASlash) {
    writeFile("/Users/tester/Folder/file.txt", "x");
    struct Case {
        std::string path, link;
    };
    const std::vector<Case> cases{
        {"/Users/tester/Folder", "file:///Users/tester/Folder/"},
        {"/Users/tester/Folder/", "file:///Users/tester/Folder/"},
        {"/Users/tester/Folder/file.txt", "file:///Users/tester/Folder/file.txt"},
        {"/Users/tester/Missing", "file:///Users/tester/Missing"},
        {"/Users/tester/Missing/", "file:///Users/tester/Missing/"},
        {"/", "file:///"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kz::fileUrl(c.path).absoluteString(), c.link);
    }
}
