/*
 * Checks PanelSnapshots, which writes PNG pictures of panels into the folder named by
 * ZORVO_SNAPSHOTS. The fixture points that variable at a folder under the test root and clears it
 * afterwards, and pictures() counts what lands there. One test counts pictures across a showing
 * and across focus-change notifications. The other plants links at the names a picture could take.
 */
#include "Main/Display/PanelSnapshots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/Main/Display/PanelFixture.h"
#include "KZKit/NSObject+KZNotification.h"

using namespace mac;
using zorvo::DisplayManager;
using zorvo::PanelSnapshots;

namespace {
// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PanelSnapshotsTest : public zorvo::test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Set after the base SetUp, so that the folder lives under that test's root.
        folder_ = rootFolder() + "/pictures";
        machine().setEnvironmentValue("ZORVO_SNAPSHOTS", folder_);
    }
    void TearDown() override {
        // Cleared before the base teardown, so that later tests write no pictures.
        machine().setEnvironmentValue("ZORVO_SNAPSHOTS", std::nullopt);
        PanelFixture::TearDown();
    }
    std::size_t pictures() const {
        std::error_code ec;
        std::size_t n = 0;
        // The error code ends the loop, so a folder not yet made counts as zero. Links count as
        // entries too.
        for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) ++n;
        return n;
    }
    std::string folder_;
};
}  // namespace

TEST_F(PanelSnapshotsTest, APanelGetsOnePictureForTheMovesOfATurnAndWritingOneChangesNothing) {
    auto entries = entriesOf(addApp("Editor", {{"One", CGRect::make(40, 60, 800, 600), 0xff0000ffu},
                                               {"Two", CGRect::make(80, 90, 800, 600), 0x0000ffffu},
                                               {"Three", CGRect::make(120, 120, 800, 600), 0xff0000ffu}}));
    auto manager = DisplayManager::shared();
    // Current and next both start on the first entry, so showing the panel begins with a known
    // target.
    manager->setCurrentDisplayModel(entries[0]);
    manager->setNextDisplayModel(entries[0]);
    // The pointer rests where the third cell opens.
    machine().mouseMoved({980, 450});
    runFor(0);
    auto panel = showPanel(entries);
    // Confirms that the pointer really sits inside the third cell before the checks rely on it.
    ASSERT_EQ(serverPoint(*cell(panel, 2)->view(), {125, 125}), (CGPoint{980, 450}));
    // Showing the panel writes one picture, and a second of idle running adds none.
    EXPECT_EQ(pictures(), 1u);
    runFor(1);
    EXPECT_EQ(pictures(), 1u);
    // Three moves in one turn of the run loop: one picture, and the target stays where they left it.
    for (const auto& entry : {entries[2], entries[0], entries[1]}) {
        manager->setNextDisplayModel(entry);
        kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
    }
    runFor(1);
    EXPECT_EQ(pictures(), 2u);
    // The last of the three moves wins, and only one picture is written for them.
    EXPECT_EQ(manager->nextDisplayModel(), entries[1]);
    // A notification with no change of target still writes a picture.
    kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
    runFor(1);
    EXPECT_EQ(pictures(), 3u);
    EXPECT_EQ(manager->nextDisplayModel(), entries[1]);
}

TEST_F(PanelSnapshotsTest, APictureReplacesALinkPlantedAtItsNameAndLeavesItsTargetAlone) {
    namespace fs = std::filesystem;
    std::string victim = rootFolder() + "/victim.txt";
    fs::create_directories(folder_);
    std::ofstream(victim) << "precious";
    // Whatever number the next picture takes, a link lies at its name.
    for (int n = 1; n < 1000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "panel-%03d-linked.png", n);
        fs::create_symlink(victim, fs::path(folder_) / name);
    }
    auto window = makeWindow(CGRect::make(100, 100, 60, 40));
    window->setBackgroundColor(NSColor::whiteColor());
    auto path = PanelSnapshots::write(window, "linked");
    ASSERT_TRUE(path);
    // The linked file keeps its text, and the returned path is a regular file that starts with the
    // PNG signature.
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(*path));
    EXPECT_EQ(contents(*path).substr(0, 4), "\x89PNG");
    // Nothing but the links and the one picture is left in the folder.
    EXPECT_EQ(pictures(), 999u);
}
