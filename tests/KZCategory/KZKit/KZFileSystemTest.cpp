/*
 * Tests the kz file-system helpers on a simulated machine. They detect directories and packages,
 * match files against type identifiers or uniform types, and find the deepest common folder of
 * paths or URLs. Before every test the fixture builds a fixed tree of folders and one-byte files,
 * so each case reads real entries; paths missing from that tree exercise the absent-file branches.
 * The type-matching table runs once per simulated OS version, because a file with a package
 * extension is typed differently on each.
 */
#include "KZKit/KZFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/MachineBundles.h"
#include "Testing/MachineTest.h"

using kz::File;
using kz::IsDirectory;
using kz::IsDirectoryNotPackage;
using kz::ParentPath;
using kz::ParentUrl;
using kz::TopPath;
using kz::TopUrl;
using mac::URL;
using mac::UTType;
using Identifiers = std::vector<std::string>;

namespace {

// The fixture gives every test the same tree: nested folders, a folder with a text extension, a
// package folder with a Contents subfolder, and a set of small files.
class KZFileSystemTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // create_directories also makes the parents, so "/Users/a/b/c" creates "/Users/a/b" and
        // "/Users/a" as well. "Dir.txt" is a folder despite its extension, and the .app folder
        // under /Applications is a package.
        for (const char* folder : {"/Users/a/b/c", "/Users/a/Dir.txt", "/Users/ab", "/Applications/Safari.app/Contents"})
            std::filesystem::create_directories(host(folder));
        // Each file holds the single byte "x". "Fake.app" is a plain file with a package
        // extension, "noext" has no extension, and "data.zzz" has an unrecognised one.
        // "plan.sketch" gets a type only once a bundle declares it. "/Users/ab" shares a character
        // prefix with "/Users/a", which the common-folder test relies on.
        for (const char* file : {"/Users/a/x.txt", "/Users/a/b/y.txt", "/Users/a/photo.PNG", "/Users/a/noext", "/Users/a/data.zzz",
                                 "/Users/a/Fake.app", "/Users/a/plan.sketch", "/Users/ab/z.txt"})
            std::ofstream(host(file)) << "x";
    }
};

}  // namespace

TEST_F(KZFileSystemTest, FoldersAndPackages) {
    struct Case {
        const char* path;
        bool directory, directoryNotPackage;
    };
    // A package folder counts as a directory but not as a directory-not-package, while its
    // Contents subfolder is an ordinary directory again. A file named like a package is neither,
    // and a missing path is false for both.
    const std::vector<Case> cases{
        {"/Applications/Safari.app", true, false},
        {"/Applications/Safari.app/Contents", true, true},
        {"/Users/a/b", true, true},
        {"/Users/a/Dir.txt", true, true},
        {"/Users/a/x.txt", false, false},
        {"/Users/a/Fake.app", false, false},  // a file with a package's extension
        {"/Users/a/missing", false, false},
    };
    // Every case goes through both the path and the file-URL overloads, so the two must agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsDirectory(c.path), c.directory);
        EXPECT_EQ(IsDirectory(URL::fileURL(c.path)), c.directory);
        EXPECT_EQ(IsDirectoryNotPackage(c.path), c.directoryNotPackage);
        EXPECT_EQ(IsDirectoryNotPackage(URL::fileURL(c.path)), c.directoryNotPackage);
    }
}

TEST_F(KZFileSystemTest, FileTypesByIdentifierBeforeAndFromMacOS11) {
    // Exports "com.example.sketch", conforming to public.data and tagged with the extension
    // "sketch". This declaration is the only way plan.sketch gets that identifier.
    mac::sim::installBundle(
        "/Applications/Sketcher.app",
        mac::Dictionary{{"UTExportedTypeDeclarations",
                         mac::Value(mac::Array{mac::Value(mac::Dictionary{
                             {"UTTypeIdentifier", "com.example.sketch"},
                             {"UTTypeConformsTo", "public.data"},
                             {"UTTypeTagSpecification", mac::Value(mac::Dictionary{{"public.filename-extension", "sketch"}})}})})}});
    struct Case {
        const char* path;
        Identifiers identifiers;
        bool on15, on10;
    };
    // A list of identifiers matches if any entry matches, so x.txt passes as {image, data} because
    // text conforms to data. Folders and extensionless files fail even for public.item, a missing
    // file fails, and an empty list never matches.
    const std::vector<Case> cases{
        {"/Users/a/x.txt", {"public.text"}, true, true},
        {"/Users/a/x.txt", {"public.image"}, false, false},
        {"/Users/a/x.txt", {"public.image", "public.data"}, true, true},
        {"/Users/a/photo.PNG", {"public.image"}, true, true},  // the extension is lower-cased
        {"/Users/a/data.zzz", {"public.data"}, true, true},    // an unknown extension is data
        {"/Users/a/data.zzz", {"public.text"}, false, false},
        {"/Users/a/plan.sketch", {"com.example.sketch"}, true, true},
        {"/Users/a/x.txt", {"com.example.nothing"}, false, false},
        // As data, "app" is unknown from macOS 11; before, its preferred type is the bundle's.
        {"/Users/a/Fake.app", {"com.apple.application-bundle"}, false, true},
        {"/Users/a/Fake.app", {"public.data"}, true, false},
        {"/Users/a/Dir.txt", {"public.text", "public.item"}, false, false},
        {"/Users/a/noext", {"public.data", "public.item"}, false, false},
        {"/Users/a/missing.txt", {"public.text"}, false, false},
        {"/Users/a/x.txt", {}, false, false},
    };
    // The same table runs under 15.1 and then 10.15.7, and on15 picks which expected column
    // applies.
    for (const auto& [version, on15] : {std::pair{mac::sim::OSVersion{15, 1, 0}, true}, std::pair{mac::sim::OSVersion{10, 15, 7}, false}}) {
        machine().setOSVersion(version);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (on15 ? " on 15.1" : " on 10.15") + (c.identifiers.empty() ? "" : " as " + c.identifiers[0]));
            bool expected = on15 ? c.on15 : c.on10;
            EXPECT_EQ(File(c.path, c.identifiers), expected);
            // The single-identifier overloads take one string, so they are checked only for cases
            // whose list has exactly one entry.
            if (c.identifiers.size() == 1) {
                EXPECT_EQ(File(c.path, c.identifiers[0]), expected);
                EXPECT_EQ(File(URL::fileURL(c.path), c.identifiers[0]), expected);
            }
        }
    }
}

// The same rules hold when the types are passed as UTType values under the fixture's default OS
// version. For example, the upper-case ".PNG" still matches png, and an empty vector matches
// nothing.
TEST_F(KZFileSystemTest, FileTypesByUniformType) {
    EXPECT_TRUE(File("/Users/a/x.txt", UTType::text()));
    EXPECT_TRUE(File(URL::fileURL("/Users/a/x.txt"), UTType::plainText()));
    EXPECT_FALSE(File("/Users/a/x.txt", UTType::image()));
    EXPECT_TRUE(File("/Users/a/x.txt", std::vector<UTType>{UTType::image(), UTType::data()}));
    EXPECT_TRUE(File("/Users/a/photo.PNG", UTType::png()));
    EXPECT_TRUE(File("/Users/a/data.zzz", UTType::data()));
    EXPECT_FALSE(File("/Users/a/Fake.app", UTType::applicationBundle()));
    EXPECT_FALSE(File("/Users/a/Dir.txt", UTType::item()));
    EXPECT_FALSE(File("/Users/a/noext", UTType::item()));
    EXPECT_FALSE(File("/Users/a/x.txt", std::vector<UTType>{}));
}

// A single file yields its folder, and a missing tail is trimmed back to the deepest existing
// folder: "/Users/a/b/missing/deeper/z" gives "/Users/a/b". "." and ".." and trailing slashes are
// resolved. Paths are compared by whole components, so "/Users/a" and "/Users/ab" share only
// "/Users". No shared part, an empty list, or an empty or "." entry all give "/".
TEST_F(KZFileSystemTest, DeepestCommonFolder) {
    struct Case {
        std::vector<std::string> paths;
        std::string top;
    };
    const std::vector<Case> cases{
        {{"/Users/a/x.txt", "/Users/a/b/y.txt"}, "/Users/a"},
        {{"/Users/a/b/y.txt"}, "/Users/a/b"},
        {{"/Users/a/b/missing/deeper/z"}, "/Users/a/b"},
        {{"/Users/a/b/c", "/Users/a/b/c/"}, "/Users/a/b/c"},
        {{"/Users/a/x.txt", "/Users/ab/z.txt"}, "/Users"},  // by components, not by characters
        {{"/Users/a/b/c/..", "/Users/a/./b"}, "/Users/a/b"},
        {{"/Users/a/b", "/Applications/Safari.app"}, "/"},
        {{"/nothing/at/all"}, "/"},
        {{}, "/"},
        {{"", "."}, "/"},
        {{"/Users/a/b", ""}, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(TopPath(c.paths), c.top);
        std::vector<URL> urls;
        // The URL side gets "/" in place of "" and ".", so both sides are expected to reach the
        // same answer.
        for (const auto& path : c.paths) urls.push_back(URL::fileURL(path.empty() || path == "." ? "/" : path));
        URL top = TopUrl(urls);
        EXPECT_EQ(top.path(), c.top);
        // The returned URL is marked as a directory, not just given the right path.
        EXPECT_TRUE(top.hasDirectoryPath());
    }
}

// The common folder of the parents: "/Users/a/b" and "/Users/a/Dir.txt" both have parent
// "/Users/a", and the result's string carries a trailing slash.
TEST_F(KZFileSystemTest, CommonFolderOfTheParents) {
    URL parent = ParentPath({"/Users/a/b", "/Users/a/Dir.txt"});
    EXPECT_EQ(parent.absoluteString(), "file:///Users/a/");
    EXPECT_EQ(ParentPath({"/Users/a/b/c", "/Users/a/b/y.txt"}).path(), "/Users/a/b");
    // The parents are "/Users/a/b" and "/Users/ab". By components they share only "/Users".
    EXPECT_EQ(ParentUrl({URL::fileURL("/Users/a/b/c", true), URL::fileURL("/Users/ab/z.txt")}).path(), "/Users");
    EXPECT_EQ(ParentPath({}).path(), "/");
    EXPECT_EQ(ParentPath({"", "."}).path(), "/");
}
