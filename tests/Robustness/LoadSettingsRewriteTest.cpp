// The settings file rewritten by another process again and again while the tool reads it. Every
// read gives one whole version of the file, never a mixture or a part of one: with an atomic
// replace, as every writer of this platform makes it, always a version; with a writer that
// rewrites the file in place, a version or, while the file is half written, nothing (the tool then
// keeps the settings it has).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Classes/Main/LifecycleTest.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "KZUserDefaults.h"
#include "Main/Config.h"
#include "Main/NotificationNames.h"
#include "Sim/StandInPrograms.h"
#include "Testing/ChildProcess.h"

namespace zorvo {
namespace {

using mac::Dictionary;
using mac::Value;

constexpr int kRewrites = 50;
constexpr int kPlatformRounds = 3;
constexpr int kMaxReads = 1000000;  // a bound, should the writer never end

// One version of the suite: settings with their own hot key and blacklist, and a history large
// enough that a rewrite takes more than one write to the disk.
Dictionary suiteVersion(std::uint16_t keyCode, char mark) {
    mac::Array blacklist, history;
    for (int i = 0; i < 40; ++i) blacklist.push_back(Dictionary{{"bundleId", std::string("com.example.") + mark + std::to_string(i)}});
    for (int i = 0; i < 1100; ++i) history.push_back(std::string(60, mark) + std::to_string(i));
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
        ASSERT_GT(std::filesystem::file_size(rootFolder() + "/a.plist"), 64u * 1024);
    }

    std::string suite;
    const std::map<std::string, Dictionary> versions = {{"a.plist", suiteVersion(48, 'a')}, {"b.plist", suiteVersion(49, 'b')}};
};

TEST_F(LoadSettingsRewriteTest, EveryReadDuringRewritesIsOneWholeVersion) {
    ASSERT_TRUE(mac::sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
    const std::string versionA = rootFolder() + "/a.plist", versionB = rootFolder() + "/b.plist";
    // A writer that keeps both versions in memory and writes them by turns, many times over without
    // starting a process per write: through a file beside the suite renamed over it, or into the
    // suite itself in pieces of 64 KB.
    const std::string perlWriter = R"(
        my ($mode, $rounds, $suite, @files) = @ARGV;
        my @versions = map { open(my $in, "<:raw", $_) or die; local $/; scalar <$in> } @files;
        for my $round (1 .. $rounds) {
            for my $bytes (@versions) {
                my $target = $mode eq "replace" ? "$suite.new" : $suite;
                open(my $out, ">:raw", $target) or die;
                for (my $at = 0; $at < length $bytes; $at += 65536) { syswrite($out, substr($bytes, $at, 65536)) or die }
                close($out) or die;
                if ($mode eq "replace") { rename("$suite.new", $suite) or die }
            }
        })";
    // The platform's own writer: the defaults program storing a round into the suite, kept whole.
    const std::string defaultsWriter = "for i in $(seq " + std::to_string(kPlatformRounds) + "); do \"$0\" write " + kZorvoGroupName +
                                       " round -int $i || exit 1; done";
    struct Case {
        const char* writer;
        std::string program;
        std::vector<std::string> arguments;
        bool partWritten;  // a reader may come upon the file half written
    };
    const std::string rounds = std::to_string(kRewrites);
    const std::vector<Case> cases = {
        {"atomic replace beside the file", "/usr/bin/perl", {"-e", perlWriter, "replace", rounds, suite, versionB, versionA}, false},
        {"rewritten in place", "/usr/bin/perl", {"-e", perlWriter, "inplace", rounds, suite, versionB, versionA}, true},
        {"the platform's own writer (defaults)", "/bin/sh", {"-c", defaultsWriter, host("/usr/bin/defaults")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(mac::PropertyList::writeFile(versions.at("a.plist"), suite, mac::PropertyList::Format::binary));
        mac::test::ChildProcess writer(c.program, c.arguments, {{"HOME", host(home())}});
        ASSERT_TRUE(writer.started());

        std::map<std::string, int> seen;
        std::int64_t lastRound = 0;
        auto groupDefaults = kz::KZUserDefaults::shared()->groupDefaults();
        ASSERT_TRUE(groupDefaults);
        int reads = 0;
        do {
            // What the tool reads: the whole suite, and its settings dictionary made into settings.
            auto contents = groupDefaults->persistentDomainForName(kZorvoGroupName);
            Value config = kz::KZUserDefaults::shared()->objectForGroupKey("config");
            if (!contents) {
                ++seen["nothing"];
                EXPECT_TRUE(c.partWritten) << "a file replaced whole read as missing or damaged";
            } else {
                // The defaults writer adds its round to version a; rounds never go back.
                Dictionary version = *contents;
                if (const Value* round = contents->find("round")) {
                    EXPECT_GE(round->integerValue(), lastRound);
                    lastRound = round->integerValue();
                    version.erase("round");
                }
                bool whole = version == versions.at("a.plist") || version == versions.at("b.plist");
                ++seen[whole ? "a whole version" : "a mixture"];
                EXPECT_TRUE(whole) << "a read gave a suite that no writer wrote";
            }
            if (const Dictionary* d = config.dictionary()) {
                auto settings = Config::make(*d);
                auto key = settings->allWindowHotKey();
                bool whole = key && settings->blacklist().size() == 40 &&
                             ((key->keyCode() == 48 && settings->showNoWindowApp()) || (key->keyCode() == 49 && !settings->showNoWindowApp()));
                EXPECT_TRUE(whole) << "settings of no version";
            } else {
                EXPECT_TRUE(config.isNull());
                EXPECT_TRUE(c.partWritten) << "the settings of a file replaced whole read as missing";
            }
        } while (!writer.hasExited() && ++reads < kMaxReads);
        EXPECT_EQ(writer.waitForExit(10), 0) << writer.output();
        for (const auto& [what, times] : seen) std::printf("   %s: %s %d times\n", c.writer, what.c_str(), times);
        // Once the writer is done, its last version is what the tool reads.
        auto last = groupDefaults->persistentDomainForName(kZorvoGroupName);
        ASSERT_TRUE(last);
        last->erase("round");
        EXPECT_EQ(*last, versions.at("a.plist"));
    }
}

}  // namespace
}  // namespace zorvo
