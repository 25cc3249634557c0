#include "Foundation/URLResourceValues.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Testing/MachineTest.h"

using namespace mac;

class URLResourceValuesTest : public test::MachineTest {};

TEST_F(URLResourceValuesTest, FoldersAndPackagesOfTheMachinesFiles) {
    namespace fs = std::filesystem;
    fs::create_directories(host("/Applications/Safari.app/Contents"));
    fs::create_directories(host("/Users/tester/Folder.d"));
    std::ofstream(host("/Users/tester/notes.txt")) << "x";
    fs::create_directories(host("/Users/tester/Fake.app"));
    std::ofstream(host("/Users/tester/File.app")) << "x";
    fs::create_directory_symlink(host("/Applications/Safari.app"), host("/Users/tester/Link.app"));
    struct Case {
        const char* path;
        bool directory, package;
    };
    const std::vector<Case> cases{
        {"/Applications/Safari.app", true, true},
        {"/Applications/Safari.app/Contents", true, false},
        {"/Users/tester/Folder.d", true, false},
        {"/Users/tester/Fake.app", true, true},  // an empty folder with the extension is a package all the same
        {"/Users/tester/File.app", false, false},
        {"/Users/tester/notes.txt", false, false},
        {"/Users/tester/Link.app", false, false},  // the link itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto values = resourceValuesForKeys(URL::fileURL(c.path), {NSURLIsDirectoryKey, NSURLIsPackageKey});
        ASSERT_TRUE(values);
        EXPECT_EQ(values->isDirectory, c.directory);
        EXPECT_EQ(values->isPackage, c.package);
    }
    auto only = resourceValuesForKeys(URL::fileURL("/Applications/Safari.app"), {NSURLIsPackageKey});
    EXPECT_FALSE(only->isDirectory);
    EXPECT_EQ(only->isPackage, true);
}

TEST_F(URLResourceValuesTest, NothingThereOrNoFileURLIsAnError) {
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(resourceValuesForKeys(URL::fileURL("/Users/tester/missing"), {NSURLIsDirectoryKey}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
    EXPECT_FALSE(resourceValuesForKeys(*URL::make("https://example.com/a.app"), {NSURLIsPackageKey}, &error));
    EXPECT_EQ(error->code(), NSFileReadUnsupportedSchemeError);
}
