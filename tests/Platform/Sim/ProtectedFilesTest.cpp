#include "Sim/ProtectedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/FileHandle.h"
#include "Foundation/NSFileManager.h"
#include "Sim/Permissions.h"
#include "Testing/MachineTest.h"

using namespace mac;
namespace fs = std::filesystem;

class ProtectedFilesTest : public test::MachineTest {
protected:
    void put(const std::string& macPath, const std::string& text = "x") {
        fs::create_directories(fs::path(host(macPath)).parent_path());
        std::ofstream(host(macPath)) << text;
    }
    void grantFullDiskAccess(bool granted) { sim::Permissions::shared().setGranted(sim::Permissions::Kind::fullDiskAccess, granted); }
};

TEST_F(ProtectedFilesTest, PlacesKeptPrivate) {
    fs::create_directories(host("/Users/other"));
    fs::create_directories(host("/Library/Preferences"));
    fs::create_symlink(host("/Library/Preferences"), host("/Users/tester/prefs"));
    struct Case {
        std::string path;
        bool protectedPlace;
    } cases[] = {
        {"/Users/tester/Library/Safari/CloudTabs.db", true},
        {"/Users/tester/Library/Safari", true},
        {"/Users/other/Library/Mail/V10/x", true},
        {"/Library/Application Support/com.apple.TCC/TCC.db", true},
        {"/Library/Preferences/com.apple.TimeMachine.plist", true},
        {"/Users/tester/prefs/com.apple.TimeMachine.plist", true},  // through a link
        {"/Users/tester/Library/Preferences/../Safari/Bookmarks.plist", true},
        {"/Users/tester/Library/SafariTechnologyPreview/x", false},
        {"/Library/Preferences/com.apple.TimeMachine.plist.bak", false},
        {"/Users/tester/Library/Preferences/cn.mirelon.Zorvo.plist", false},
        {"relative/Library/Safari", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sim::IsProtectedPath(c.path), c.protectedPlace);
    }
}

TEST_F(ProtectedFilesTest, TheFileLayerRefusesThemUntilFullDiskAccessIsGranted) {
    const std::string bookmarks = "/Users/tester/Library/Safari/Bookmarks.plist";
    put(bookmarks, "<plist/>");
    put("/Users/tester/Library/Safari/History.db");
    auto files = NSFileManager::defaultManager();
    for (bool granted : {false, true, false}) {
        SCOPED_TRACE(granted);
        grantFullDiskAccess(granted);
        errno = 0;
        auto handle = FileHandle::forReadingAtPath(bookmarks);
        EXPECT_EQ(handle != nullptr, granted);
        if (handle) {
            EXPECT_EQ(handle->readDataToEndOfFile(), (Data{'<', 'p', 'l', 'i', 's', 't', '/', '>'}));
        } else {
            EXPECT_EQ(errno, EPERM);
        }
        EXPECT_TRUE(files->fileExistsAtPath(bookmarks));  // seen to exist either way
        EXPECT_EQ(files->isReadableFileAtPath(bookmarks), granted);
        EXPECT_EQ(files->contentsOfDirectoryAtPath("/Users/tester/Library/Safari").has_value(), granted);
        fs::remove(host("/Users/tester/copy.plist"));
        EXPECT_EQ(files->copyItemAtPath(bookmarks, "/Users/tester/copy.plist", nullptr), granted);
    }
}

TEST_F(ProtectedFilesTest, AHandleReadsTheFileAndClosesOnce) {
    put("/Users/tester/note.txt", "hello");
    auto handle = FileHandle::forReadingAtPath("/Users/tester/note.txt");
    ASSERT_TRUE(handle);
    Data data = handle->readDataToEndOfFile();
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    handle->closeFile();
    EXPECT_EQ(handle->fileDescriptor(), -1);
    EXPECT_TRUE(handle->readDataToEndOfFile().empty());
    handle->closeFile();
    EXPECT_FALSE(FileHandle::forReadingAtPath("/Users/tester/missing.txt"));
    EXPECT_FALSE(FileHandle::forReadingAtPath(""));
}
