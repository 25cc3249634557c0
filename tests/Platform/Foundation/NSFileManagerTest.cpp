#include "Foundation/NSFileManager.h"

#include <filesystem>
#include <fstream>

#include "Foundation/NSBundle.h"
#include "Testing/MachineTest.h"

using namespace mac;

class NSFileManagerTest : public test::MachineTest {};

TEST_F(NSFileManagerTest, StandardFoldersComeFromTheConsoleUsersHome) {
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true),
              std::vector<std::string>{"/Users/tester/Documents"});
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, false),
              std::vector<std::string>{"~/Library/Caches"});
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask | NSLocalDomainMask | NSSystemDomainMask, true),
              (std::vector<std::string>{"/Users/tester/Library", "/Library", "/System/Library"}));
    EXPECT_TRUE(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSLocalDomainMask, true).empty());

    auto urls = NSFileManager::defaultManager()->URLsForDirectory(NSLibraryDirectory, NSUserDomainMask);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].path(), "/Users/tester/Library");

    machine().setConsoleUser("other");
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0], "/Users/other/Documents");
}

TEST_F(NSFileManagerTest, FilesAndFoldersLiveBelowTheMachineRoot) {
    auto fm = NSFileManager::defaultManager();
    EXPECT_FALSE(fm->createDirectoryAtPath("/Users/tester/a/b", false));
    ASSERT_TRUE(fm->createDirectoryAtPath("/Users/tester/a/b", true));
    EXPECT_TRUE(std::filesystem::is_directory(rootFolder() + "/Users/tester/a/b"));
    EXPECT_TRUE(fm->createDirectoryAtPath("/Users/tester/a/b", true));
    EXPECT_FALSE(fm->createDirectoryAtPath("/Users/tester/a/b", false));
    std::ofstream(host("/Users/tester/a/file.txt")) << "x";

    bool isDirectory = true;
    EXPECT_TRUE(fm->fileExistsAtPath("/Users/tester/a/file.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fm->fileExistsAtPath("/Users/tester/a", &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(fm->fileExistsAtPath("/Users/tester/missing", &isDirectory));
    EXPECT_FALSE(isDirectory);

    EXPECT_EQ(fm->contentsOfDirectoryAtPath("/Users/tester/a"), (std::vector<std::string>{"b", "file.txt"}));
    EXPECT_FALSE(fm->contentsOfDirectoryAtPath("/Users/tester/a/file.txt"));
    EXPECT_FALSE(fm->contentsOfDirectoryAtPath("/Users/tester/missing"));

    EXPECT_TRUE(fm->removeItemAtPath("/Users/tester/a"));
    EXPECT_FALSE(fm->fileExistsAtPath("/Users/tester/a"));
    EXPECT_FALSE(fm->removeItemAtPath("/Users/tester/a"));
}

TEST_F(NSFileManagerTest, TheApplicationScriptsFolderBelongsToTheBundleIdentifier) {
    auto fm = NSFileManager::defaultManager();
    std::shared_ptr<NSError> error;
    NSBundle::setMain(NSBundle::make(rootFolder()));  // a bundle without an identifier
    EXPECT_FALSE(fm->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, true, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);

    runAsBundle("cn.mirelon.ZorvoTool");
    const std::string folder = "/Users/tester/Library/Application Scripts/cn.mirelon.ZorvoTool";
    auto found = fm->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, false, nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path(), folder);
    EXPECT_FALSE(fm->fileExistsAtPath(folder));
    EXPECT_EQ(fm->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, true, nullptr)->path(), folder);
    bool isFolder = false;
    EXPECT_TRUE(fm->fileExistsAtPath(folder, &isFolder) && isFolder);
    EXPECT_FALSE(fm->URLForDirectory(NSApplicationScriptsDirectory, NSLocalDomainMask, true, nullptr));

    std::ofstream(host("/Users/tester/Library/Application Scripts/cn.other")) << "a file in the way";
    runAsBundle("cn.other");
    EXPECT_FALSE(fm->URLForDirectory(NSApplicationScriptsDirectory, NSUserDomainMask, true, &error));
    EXPECT_EQ(error->code(), NSFileWriteUnknownError);
}

TEST_F(NSFileManagerTest, CopiesAndReplacesItems) {
    auto fm = NSFileManager::defaultManager();
    std::filesystem::create_directories(host("/Users/tester/a/sub"));
    std::ofstream(host("/Users/tester/a/sub/f.txt")) << "one";
    std::ofstream(host("/Users/tester/b.txt")) << "old";
    std::shared_ptr<NSError> error;

    EXPECT_TRUE(fm->copyItemAtPath("/Users/tester/a", "/Users/tester/c", &error));
    EXPECT_TRUE(fm->fileExistsAtPath("/Users/tester/c/sub/f.txt"));
    EXPECT_FALSE(fm->copyItemAtPath("/Users/tester/a", "/Users/tester/c", &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    EXPECT_FALSE(fm->copyItemAtPath("/Users/tester/none", "/Users/tester/d", &error));
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);

    ASSERT_TRUE(fm->copyItemAtPath("/Users/tester/a/sub/f.txt", "/Users/tester/b.txt.new", &error));
    EXPECT_TRUE(fm->replaceItemAtPath("/Users/tester/b.txt", "/Users/tester/b.txt.new", &error));
    std::string text;
    std::ifstream(host("/Users/tester/b.txt")) >> text;
    EXPECT_EQ(text, "one");
    EXPECT_FALSE(fm->fileExistsAtPath("/Users/tester/b.txt.new"));
    EXPECT_FALSE(fm->replaceItemAtPath("/Users/tester/b.txt", "/Users/tester/b.txt.new", &error));  // nothing to put in place
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
    std::ifstream(host("/Users/tester/b.txt")) >> text;
    EXPECT_EQ(text, "one");
}
