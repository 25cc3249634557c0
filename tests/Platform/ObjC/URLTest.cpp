/*
 * Checks URL parsing, file URL forms made from paths on the simulated machine's disk, and the path
 * operations Foundation offers on them. FileURLTest builds folders, a file and a set of links on
 * the machine before each test, so that resolving symlinks and trailing folder slashes depend on
 * what is on disk. The plain tests use only text and need no machine.
 */
#include "ObjC/URL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Testing/MachineTest.h"

using namespace mac;

// Opaque schemes such as mailto parse; a scheme starting with a digit, a space in the opaque part
// or a space in the scheme makes make() return nothing.
TEST(URL, OpaqueLinksParseWithTheirScheme) {
    struct Case {
        const char* text;
        const char* scheme;  // nullptr: not a URL
    };
    const std::vector<Case> cases = {
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", "x-apple.systempreferences"},
        {"mailto:someone@example.com", "mailto"},
        {"https://example.com/a?b=1", "https"},
        {"1http://example.com", nullptr},
        {"mailto:some one", nullptr},
        {"ht tp://example.com", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::make(c.text);
        ASSERT_EQ(url.has_value(), c.scheme != nullptr);
        if (url) {
            EXPECT_EQ(url->scheme(), c.scheme);
        }
    }
}

namespace {
// File URL forms that read the machine's disk: a root with a few folders and links.
class FileURLTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(host("/Users/tester/Projects/zorvo"));
        std::filesystem::create_directories(host("/Volumes/Backup"));
        std::filesystem::create_directories(host("/private/var/db"));
        std::ofstream(host("/Users/tester/notes.txt")) << "notes";
        // A link by Mac path, one by host path, a relative one, and a chain.
        std::filesystem::create_directory_symlink("/Users/tester/Projects", host("/Users/tester/P"));
        std::filesystem::create_directory_symlink(host("/Volumes/Backup"), host("/Users/tester/Backup"));
        std::filesystem::create_directory_symlink("Projects/zorvo", host("/Users/tester/Z"));
        std::filesystem::create_directory_symlink("/Users/tester/Z", host("/Users/tester/ZZ"));
        std::filesystem::create_directory_symlink("/private/var", host("/Users/tester/var"));
    }
};
}  // namespace

// fileURLWithPath adds a trailing slash only when the path names a folder that exists, keeps the
// given form for missing paths, and percent-encodes spaces.
TEST_F(FileURLTest, FileURLsOfExistingFoldersEndInASlash) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/Volumes", "file:///Volumes/"},
        {"/Volumes/", "file:///Volumes/"},
        {"/Volumes/Gone", "file:///Volumes/Gone"},
        {"/Volumes/Gone/", "file:///Volumes/Gone/"},
        {"/Users/tester/notes.txt", "file:///Users/tester/notes.txt"},
        {"/", "file:///"},
        {"/Users/tester/My Files", "file:///Users/tester/My%20Files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(URL::fileURLWithPath(c.path).absoluteString(), c.expected);
    }
}

TEST_F(FileURLTest, FoundationsFormsOfAFileURL) {
    struct Case {
        const char* url;
        const char* standardized;
        const char* resolved;
        const char* parent;
        std::vector<std::string> components;
    };
    const std::vector<Case> cases = {
        {"file:///Users/tester/./Projects/../notes.txt", "file:///Users/tester/notes.txt", "file:///Users/tester/notes.txt",
         "file:///Users/tester/./Projects/../", {"/", "Users", "tester", ".", "Projects", "..", "notes.txt"}},
        {"file:///Users/tester/P/zorvo/", "file:///Users/tester/P/zorvo/", "file:///Users/tester/Projects/zorvo/", "file:///Users/tester/P/",
         {"/", "Users", "tester", "P", "zorvo"}},
        {"file:///Users/tester/Backup", "file:///Users/tester/Backup", "file:///Volumes/Backup/", "file:///Users/tester/",
         {"/", "Users", "tester", "Backup"}},
        {"file:///Users/tester/ZZ", "file:///Users/tester/ZZ", "file:///Users/tester/Projects/zorvo/", "file:///Users/tester/",
         {"/", "Users", "tester", "ZZ"}},
        {"file:///Users/tester/var/db", "file:///Users/tester/var/db", "file:///private/var/db/", "file:///Users/tester/var/",
         {"/", "Users", "tester", "var", "db"}},
        {"file:///Users/tester/P/missing/x", "file:///Users/tester/P/missing/x", "file:///Users/tester/Projects/missing/x",
         "file:///Users/tester/P/missing/", {"/", "Users", "tester", "P", "missing", "x"}},
        {"file:///Volumes/", "file:///Volumes/", "file:///Volumes/", "file:///", {"/", "Volumes"}},
        {"file:///a/..", "file:///", "file:///", "file:///a/", {"/", "a", ".."}},
        {"file:///", "file:///", "file:///", "file:///../", {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = URL::make(c.url);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->standardized().absoluteString(), c.standardized);
        // The host-path link under Backup resolves back to the Mac path /Volumes/Backup/, and
        // P/missing/x resolves P while keeping the missing rest without a slash.
        EXPECT_EQ(url->resolvingSymlinksInPath().absoluteString(), c.resolved);
        EXPECT_EQ(url->deletingLastPathComponent().absoluteString(), c.parent);
        EXPECT_EQ(url->pathComponents(), c.components);
    }
    auto web = URL::make("https://example.com/a/../b");
    // Resolving leaves a non-file URL unchanged, while standardized still collapses its "..".
    EXPECT_EQ(web->resolvingSymlinksInPath(), *web);
    EXPECT_EQ(web->standardized().absoluteString(), "https://example.com/b");
    EXPECT_EQ(web->deletingLastPathComponent().absoluteString(), "https://example.com/a/../");
}

TEST(URL, FilePathOperations) {
    struct Case {
        const char* text;
        std::vector<std::string> components;
        bool directory;
        const char* parent;
        const char* standardized;
    };
    const std::vector<Case> cases{
        {"file:///a/b.txt", {"/", "a", "b.txt"}, false, "file:///a/", "file:///a/b.txt"},
        {"file:///a/b/", {"/", "a", "b"}, true, "file:///a/", "file:///a/b/"},
        {"file:///a", {"/", "a"}, false, "file:///", "file:///a"},
        {"file:///", {"/"}, true, "file:///../", "file:///"},
        {"file:///a/./b/../c", {"/", "a", ".", "b", "..", "c"}, false, "file:///a/./b/../", "file:///a/c"},
        {"file:///a/b/..", {"/", "a", "b", ".."}, false, "file:///a/b/", "file:///a/"},
        {"file:///a%20b/c", {"/", "a b", "c"}, false, "file:///a%20b/", "file:///a%20b/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::make(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->pathComponents(), c.components);
        EXPECT_EQ(url->hasDirectoryPath(), c.directory);
        EXPECT_EQ(url->deletingLastPathComponent().absoluteString(), c.parent);
        EXPECT_EQ(url->standardized().absoluteString(), c.standardized);
    }
}

TEST(URL, ARelativeFilePathStartsAtTheWorkingFolder) {
    // A relative path is joined to the process's current working folder, while an absolute path is
    // kept as given.
    EXPECT_EQ(URL::fileURL("x/y.txt").path(), (std::filesystem::current_path() / "x/y.txt").string());
    EXPECT_EQ(URL::fileURL("/x").path(), "/x");
}
