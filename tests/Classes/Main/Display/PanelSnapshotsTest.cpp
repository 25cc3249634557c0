#include "Main/Display/PanelSnapshots.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Main/Display/PanelFixture.h"
#include "KZKit/NSObject+KZNotification.h"

using namespace mac;
using zorvo::DisplayManager;

namespace {
class PanelSnapshotsTest : public zorvo::test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        folder_ = rootFolder() + "/pictures";
        machine().setEnvironmentValue("ZORVO_SNAPSHOTS", folder_);
    }
    void TearDown() override {
        machine().setEnvironmentValue("ZORVO_SNAPSHOTS", std::nullopt);
        PanelFixture::TearDown();
    }
    std::size_t pictures() const {
        std::error_code ec;
        std::size_t n = 0;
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
    manager->setCurrentDisplayModel(entries[0]);
    manager->setNextDisplayModel(entries[0]);
    // The pointer rests where the third cell opens.
    machine().mouseMoved({980, 450});
    runFor(0);
    auto panel = showPanel(entries);
    ASSERT_EQ(serverPoint(*cell(panel, 2)->view(), {125, 125}), (CGPoint{980, 450}));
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
    EXPECT_EQ(manager->nextDisplayModel(), entries[1]);
    kz::postNotification(manager, DisplayManager::NSNotificationNameChangeFocuesWindow);
    runFor(1);
    EXPECT_EQ(pictures(), 3u);
    EXPECT_EQ(manager->nextDisplayModel(), entries[1]);
}
