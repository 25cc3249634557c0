#include "ObjC/URL.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mac;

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
    EXPECT_EQ(URL::fileURL("x/y.txt").path(), (std::filesystem::current_path() / "x/y.txt").string());
    EXPECT_EQ(URL::fileURL("/x").path(), "/x");
}
