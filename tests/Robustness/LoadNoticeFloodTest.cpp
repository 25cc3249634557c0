// The tool inside this test process, on a bus of its own, flooded by other processes: ten thousand
// distributed notices, most of them the settings notice it acts on, some with a large user info,
// and others no one here cares about. It keeps up, holds on to none of them, and a notice after the
// flood still acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "Classes/Main/LifecycleTest.h"
#include "Foundation/NSDistributedNotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "KZUserDefaults.h"
#include "Main/AppManager/AppManager.h"
#include "Main/NotificationNames.h"
#include "Testing/ChildProcess.h"
#include "Testing/HeapUsage.h"
#include "Testing/PrivateBus.h"

namespace zorvo {
namespace {

using mac::Dictionary;
using mac::Value;

constexpr std::uint64_t kOption = 0x80000, kCommand = 0x100000;
constexpr const char* kForeignName = "com.example.someone.else";
constexpr std::size_t kLargeUserInfoBytes = 256 * 1024;
constexpr long kMaxBusySpins = 100000000;  // a bound, should the poster never end

Value hotKey(std::uint16_t keyCode, std::uint64_t flags) { return Dictionary{{"keyCode", keyCode}, {"modifierFlags", flags}}; }

class LoadNoticeFloodTest : public test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        ASSERT_FALSE(bus_.address().empty()) << "no private session bus";
        machine().setEnvironmentValue("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        kz::KZUserDefaults::shared()->setGroupName(kZorvoGroupName);
    }
    void TearDown() override {
        for (auto& token : tokens_) mac::NSDistributedNotificationCenter::defaultCenter()->removeObserver(token.get());
        LifecycleTest::TearDown();
    }

    // zorvo-post on this test's bus.
    std::unique_ptr<mac::test::ChildProcess> post(const std::vector<std::string>& arguments) {
        auto child = std::make_unique<mac::test::ChildProcess>(mac::test::BuildFolder() + "/tools/zorvo-post", arguments,
                                                               std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        EXPECT_TRUE(child->started());
        return child;
    }
    void observe(const std::string& name, std::function<void(const std::shared_ptr<mac::NSNotification>&)> handler) {
        tokens_.push_back(mac::NSDistributedNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, nullptr, std::move(handler)));
    }
    // Counts the arrivals of a name in this process, noting the heap at each.
    void count(const std::string& name, int& arrivals) {
        observe(name, [this, &arrivals](const auto&) {
            ++arrivals;
            peakHeap = std::max(peakHeap, mac::test::HeapBytesInUse());
        });
    }
    // A user info of about kLargeUserInfoBytes as an XML property list in a file.
    std::string largeUserInfoFile() {
        mac::Array rows;
        for (std::size_t i = 0; i < kLargeUserInfoBytes / 200; ++i) rows.push_back(std::to_string(i) + std::string(200, 'x'));
        std::string file = rootFolder() + "/large-user-info.plist";
        EXPECT_TRUE(mac::PropertyList::writeFile(Dictionary{{"rows", rows}}, file, mac::PropertyList::Format::xml));
        EXPECT_GT(std::filesystem::file_size(file), kLargeUserInfoBytes);
        return file;
    }

    std::size_t peakHeap = 0;

private:
    mac::test::PrivateBus bus_;
    std::vector<mac::ObjectRef> tokens_;
};

TEST_F(LoadNoticeFloodTest, TenThousandNoticesFromOtherProcessesLeaveTheToolAnsweringWithinBoundedMemory) {
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(48, kOption)}});
    AppManager::shared()->setup();
    int settingsNotices = 0, foreignNotices = 0;
    count(NSNotificationNamePreferencesConfigChanged_Zorvo, settingsNotices);
    count(kForeignName, foreignNotices);
    std::string large = largeUserInfoFile();

    // Once through, so that the connection and what reading a notice sets up once are in place.
    auto first = post({NSNotificationNamePreferencesConfigChanged_Zorvo});
    ASSERT_EQ(first->waitForExit(20), 0);
    ASSERT_TRUE(runUntil([&] { return settingsNotices == 1; }, 20));
    std::size_t before = mac::test::HeapBytesInUse();
    peakHeap = before;

    // Three posters at once: their notices arrive interleaved. The first large notice keeps the main
    // thread busy until its poster is done, so the rest of them wait for the tool in a burst.
    std::unique_ptr<mac::test::ChildProcess> largeOnes;
    bool busy = false;
    observe(NSNotificationNamePreferencesConfigChanged_Zorvo, [&](const std::shared_ptr<mac::NSNotification>& n) {
        if (busy || !n->userInfo() || !n->userInfo()->find("rows")) return;
        busy = true;
        for (long spins = 0; !largeOnes->hasExited() && spins < kMaxBusySpins; ++spins) {
        }
    });
    auto settings = post({NSNotificationNamePreferencesConfigChanged_Zorvo, "--repeat", "9050"});
    largeOnes = post({NSNotificationNamePreferencesConfigChanged_Zorvo, "--repeat", "50", "--plist-file", large});
    auto foreign = post({kForeignName, "--repeat", "900", "key=value"});
    for (auto* child : {settings.get(), largeOnes.get(), foreign.get()}) EXPECT_EQ(child->waitForExit(60), 0) << child->output();
    ASSERT_TRUE(runUntil([&] { return settingsNotices == 1 + 9100 && foreignNotices == 900; }, 60))
        << settingsNotices << " settings notices and " << foreignNotices << " others arrived";
    std::size_t after = mac::test::HeapBytesInUse();
    std::printf("   heap: %zu bytes at the start, peak %zu above it, %td after the flood\n", before, peakHeap - before,
                static_cast<std::ptrdiff_t>(after) - static_cast<std::ptrdiff_t>(before));

    // The large user infos come to about 13 MB: held at once, they would show in the peak.
    constexpr std::size_t kMiB = 1024 * 1024;
    EXPECT_LT(peakHeap - before, 4 * kMiB) << "peak " << (peakHeap - before) << " bytes above the start";
    EXPECT_LT(after > before ? after - before : 0, kMiB) << "held " << (after - before) << " bytes after the flood";

    // A change after the flood still acts: the new settings and their hot key take effect.
    storeConfig(Dictionary{{"allWindowHotKey", hotKey(49, kCommand)}});
    auto changed = post({NSNotificationNamePreferencesConfigChanged_Zorvo});
    ASSERT_EQ(changed->waitForExit(20), 0);
    auto hotKeyChanged = post({NSNotificationNameHotkeyChanged_Zorvo});
    ASSERT_EQ(hotKeyChanged->waitForExit(20), 0);
    ASSERT_TRUE(runUntil(
        [&] {
            auto inForce = AppManager::shared()->hotKeyInForce();
            return inForce && inForce->keyCode() == 49 && inForce->modifierFlags() == kCommand;
        },
        20));
    EXPECT_FALSE(terminated());
}

}  // namespace
}  // namespace zorvo
