// The settings file rewritten by another process again and again while the tool reads it. Every
// read gives one whole version of the file, never a mixture or a part of one: with the atomic
// replace every writer of this platform makes, always a version; with a writer that rewrites the
// file in place, a version or, while the file is half written, nothing (the tool then keeps the
// settings it has).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Classes/Main/LifecycleTest.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "KZUserDefaults.h"
#include "Main/Config.h"
#include "Main/NotificationNames.h"
#include "Testing/ChildProcess.h"

namespace zorvo {
namespace {

using mac::Dictionary;
using mac::Value;

constexpr int kRewrites = 20;
constexpr int kMaxReads = 1000000;  // a bound, should the writer never end

// One version of the suite: settings with their own hot key and blacklist, and a history large
// enough that a rewrite takes more than one write to the disk.
Dictionary suiteVersion(std::uint16_t keyCode, char mark) {
    mac::Array blacklist, history;
    for (int i = 0; i < 40; ++i) blacklist.push_back(Dictionary{{"bundleId", std::string("com.example.") + mark + std::to_string(i)}});
    for (int i = 0; i < 2500; ++i) history.push_back(std::string(60, mark) + std::to_string(i));
    Dictionary config{{"allWindowHotKey", Dictionary{{"keyCode", keyCode}, {"modifierFlags", 0x80000}}},
                      {"showNoWindowApp", mark == 'a'},
                      {"blacklist", blacklist}};
    return Dictionary{{"config", config}, {"history", history}};
}

class LoadSettingsRewriteTest : public test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        kz::KZUserDefaults::shared()->setGroupName(kZorvoGroupName);
        suite = host(mac::NSUserDefaults::domainFilePath(kZorvoGroupName));
        std::filesystem::create_directories(std::filesystem::path(suite).parent_path());
        for (const auto& [name, version] : versions)
            ASSERT_TRUE(mac::PropertyList::writeFile(version, rootFolder() + "/" + name, mac::PropertyList::Format::binary));
        ASSERT_GT(std::filesystem::file_size(rootFolder() + "/a.plist"), 128u * 1024);
    }

    std::string suite;
    const std::map<std::string, Dictionary> versions = {{"a.plist", suiteVersion(48, 'a')}, {"b.plist", suiteVersion(49, 'b')}};
};

TEST_F(LoadSettingsRewriteTest, EveryReadDuringRewritesIsOneWholeVersion) {
    struct Case {
        const char* writer;
        const char* rewrite;  // shell: $1 the version file, $2 the suite file
        bool partWritten;     // a reader may come upon the file half written
    };
    const std::vector<Case> cases = {
        {"atomic replace beside the file", "cp \"$1\" \"$2.new\" && mv \"$2.new\" \"$2\"", false},
        {"rewritten in place", "cat \"$1\" > \"$2\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(mac::PropertyList::writeFile(versions.at("a.plist"), suite, mac::PropertyList::Format::binary));
        std::string script = "rewrite() { " + std::string(c.rewrite) + "; }\n" + "for i in $(seq " + std::to_string(kRewrites) +
                             "); do rewrite \"$0/b.plist\" \"$1\" && rewrite \"$0/a.plist\" \"$1\" || exit 1; done";
        mac::test::ChildProcess writer("/bin/sh", {"-c", script, rootFolder(), suite});
        ASSERT_TRUE(writer.started());

        std::map<std::string, int> seen;
        int reads = 0;
        auto groupDefaults = kz::KZUserDefaults::shared()->groupDefaults();
        ASSERT_TRUE(groupDefaults);
        do {
            // What the tool reads: the whole suite, and its settings dictionary made into settings.
            auto contents = groupDefaults->persistentDomainForName(kZorvoGroupName);
            Value config = kz::KZUserDefaults::shared()->objectForGroupKey("config");
            if (!contents) {
                ++seen["nothing"];
                EXPECT_TRUE(c.partWritten) << "an atomically replaced file read as missing or damaged";
            } else if (*contents == versions.at("a.plist") || *contents == versions.at("b.plist")) {
                ++seen["a whole version"];
            } else {
                ++seen["a mixture"];
                ADD_FAILURE() << "a read gave a suite that no writer wrote";
            }
            if (const Dictionary* d = config.dictionary()) {
                auto settings = Config::make(*d);
                auto key = settings->allWindowHotKey();
                bool whole = key && ((key->keyCode() == 48 && settings->showNoWindowApp() && settings->blacklist().size() == 40) ||
                                     (key->keyCode() == 49 && !settings->showNoWindowApp() && settings->blacklist().size() == 40));
                EXPECT_TRUE(whole) << "settings of no version";
            } else {
                EXPECT_TRUE(config.isNull());
                EXPECT_TRUE(c.partWritten) << "the settings of an atomically replaced file read as missing";
            }
        } while (!writer.hasExited() && ++reads < kMaxReads);
        EXPECT_EQ(writer.waitForExit(10), 0) << writer.output();
        for (const auto& [what, times] : seen) std::printf("   %s: %s %d times\n", c.writer, what.c_str(), times);
        // Once the writer is done, the last version is what the tool reads.
        EXPECT_EQ(groupDefaults->persistentDomainForName(kZorvoGroupName), versions.at("a.plist"));
    }
}

}  // namespace
}  // namespace zorvo
