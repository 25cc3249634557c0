#include "Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSFileManager.h"
#include "Testing/MachineTest.h"

using namespace mac;

TEST(NSPathUtilities, ComponentOperationsGiveFoundationsResults) {
    struct Case {
        std::string path, last, extension, withoutLast, withoutExtension;
    };
    const std::vector<Case> cases{
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch"},
        {"/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch"},
        {"/tmp/", "tmp", "", "/", "/tmp"},
        {"/tmp/lock/", "lock", "", "/tmp", "/tmp/lock"},
        {"/tmp", "tmp", "", "/", "/tmp"},
        {"scratch///", "scratch", "", "", "scratch"},
        {"scratch.tiff", "scratch.tiff", "tiff", "", "scratch"},
        {"scratch.bundle/", "scratch.bundle", "bundle", "", "scratch"},
        {"scratch..tiff", "scratch..tiff", "tiff", "", "scratch."},
        {".scratch.tiff", ".scratch.tiff", "tiff", "", ".scratch"},
        {".tiff", ".tiff", "", "", ".tiff"},
        {"/tmp/.hidden", ".hidden", "", "/tmp", "/tmp/.hidden"},
        {"/a.b/c", "c", "", "/a.b", "/a.b/c"},
        {"//a//b.c", "b.c", "c", "/a", "/a/b"},
        {"/", "/", "", "/", "/"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.withoutLast);
        EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension);
    }
}

TEST(NSPathUtilities, PathComponentsKeepTheOuterSlashes) {
    struct Case {
        std::string path;
        std::vector<std::string> components;
    };
    const std::vector<Case> cases{
        {"tmp/scratch", {"tmp", "scratch"}},
        {"/tmp/scratch", {"/", "tmp", "scratch"}},
        {"/tmp/scratch/", {"/", "tmp", "scratch", "/"}},
        {"//tmp///scratch", {"/", "tmp", "scratch"}},
        {"scratch", {"scratch"}},
        {"/", {"/"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathComponents(c.path), c.components);
    }
    EXPECT_EQ(pathWithComponents({"/", "tmp", "scratch"}), "/tmp/scratch");
    EXPECT_EQ(pathWithComponents({"/"}), "/");
    EXPECT_EQ(pathWithComponents({"tmp", "scratch/"}), "tmp/scratch");
}

TEST(NSPathUtilities, AppendingComponentsAndExtensions) {
    struct Component {
        std::string path, component, result;
    };
    const std::vector<Component> components{
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"}, {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/", "scratch.tiff", "/scratch.tiff"},        {"", "scratch.tiff", "scratch.tiff"},
        {"/tmp", "", "/tmp"},                          {"/tmp", "/a//b/", "/tmp/a/b"},
    };
    for (const auto& c : components) {
        SCOPED_TRACE(c.path + " + " + c.component);
        EXPECT_EQ(stringByAppendingPathComponent(c.path, c.component), c.result);
    }
    struct Extension {
        std::string path, extension;
        std::optional<std::string> result;
    };
    const std::vector<Extension> extensions{
        {"/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff"},
        {"/tmp/scratch.", "tiff", "/tmp/scratch..tiff"},
        {"/tmp/", "tiff", "/tmp.tiff"},
        {"scratch", "tiff", "scratch.tiff"},
        {"scratch", "tar.gz", "scratch.tar.gz"},
        {"", "tiff", std::nullopt},
        {"/", "tiff", std::nullopt},
        {"scratch", "", std::nullopt},
        {"scratch", "a/b", std::nullopt},
    };
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.path + " + " + c.extension);
        EXPECT_EQ(stringByAppendingPathExtension(c.path, c.extension), c.result);
    }
}

class NSPathUtilitiesTest : public test::MachineTest {};

TEST_F(NSPathUtilitiesTest, TildeIsTheConsoleUsersHome) {
    EXPECT_EQ(stringByExpandingTildeInPath("~"), NSHomeDirectory());
    EXPECT_EQ(stringByExpandingTildeInPath("~/Documents/"), NSHomeDirectory() + "/Documents");
    EXPECT_EQ(stringByExpandingTildeInPath("~nobody-here/x"), "~nobody-here/x");
    EXPECT_EQ(stringByExpandingTildeInPath("/a/~"), "/a/~");
}

TEST_F(NSPathUtilitiesTest, ResolvingFollowsLinksInsideTheMachinesRoot) {
    namespace fs = std::filesystem;
    fs::create_directories(host("/Users/shared/real/inner"));
    fs::create_directory_symlink("real", host("/Users/shared/relative"));
    fs::create_directory_symlink(host("/Users/shared/real"), host("/Users/shared/absolute"));
    fs::create_directory_symlink("/Users/shared/real/inner", host("/Users/shared/macpath"));
    fs::create_directory_symlink("loop", host("/Users/shared/loop"));
    struct Case {
        std::string path, resolved;
    };
    const std::vector<Case> cases{
        {"/Users/shared/relative/inner", "/Users/shared/real/inner"},
        {"/Users/shared/absolute/inner/", "/Users/shared/real/inner"},
        {"/Users/shared/macpath", "/Users/shared/real/inner"},
        {"/Users/shared/./real/../relative//inner/..", "/Users/shared/real"},
        {"/Users/shared/missing/../real", "/Users/shared/real"},
        {"/Users/shared/loop/x", "/Users/shared/loop/x"},  // a loop ends, it does not hang
        {"/..", "/"},
        {"a/./b//", "a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(stringByResolvingSymlinksInPath(c.path), c.resolved);
    }
    EXPECT_EQ(stringByResolvingSymlinksInPath("~/x"), NSHomeDirectory() + "/x");
}
