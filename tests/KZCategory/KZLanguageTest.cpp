#include "KZLanguage.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AppKit/NSAlert.h"
#include "AppKit/NSApplication.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/PropertyList.h"
#include "Sim/StandInPrograms.h"
#include "Testing/MachineTest.h"

using namespace mac;
using kz::KZLanguage;
using kz::KZLanguageModel;
using kz::LanguageType;

namespace {

constexpr const char* kApp = "/Applications/Zorvo.app";

class KZLanguageTest : public mac::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        mac::sim::installBundle(kApp, Dictionary{{"CFBundleIdentifier", "com.example.zorvo"}, {"CFBundleExecutable", "Zorvo"}});
        for (const char* language : {"en", "pt-PT", "zh-Hans", "it"}) std::filesystem::create_directories(host(resources() + language + ".lproj"));
        writeTable(resources() + "en.lproj", Dictionary{{"Follow The System", "Same as the system"}, {"Kind tips", "A tip"}, {"Restart", "Restart now"}});
        NSBundle::setMain(NSBundle::make(kApp));
    }
    void TearDown() override {
        NSBundle::setMain(nullptr);
        MachineTest::TearDown();
    }

    static std::string resources() { return std::string(kApp) + "/Contents/Resources/"; }
    void writeTable(const std::string& folder, const Dictionary& table) {
        ASSERT_TRUE(PropertyList::writeFile(Value(table), host(folder + "/KZLanguage.strings")));
    }
    Value storedLanguages() { return NSUserDefaults::standardUserDefaults()->objectForKey("AppleLanguages"); }
    std::shared_ptr<KZLanguageModel> model(LanguageType type) { return KZLanguageModel::make(type); }

    // The application's executable notes that it was started again, with which environment.
    void installRelaunchableApp() {
        ASSERT_TRUE(sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
        std::string executable = host(std::string(kApp) + "/Contents/MacOS/Zorvo");
        std::ofstream(executable) << "#!/bin/sh\necho \"$RELAUNCH_TAG\" > \"$RELAUNCH_DIR/tmp\" && mv \"$RELAUNCH_DIR/tmp\" \"$RELAUNCH_DIR/relaunched\"\n";
        chmod(executable.c_str(), 0755);
        machine().setEnvironmentValue("RELAUNCH_DIR", host("/Users/tester"));
        machine().setEnvironmentValue("RELAUNCH_TAG", "again");
    }
    bool relaunched() { return std::filesystem::exists(host("/Users/tester/relaunched")); }
};

}  // namespace

TEST_F(KZLanguageTest, TheLanguageListWithCodesAndTitles) {
    auto all = KZLanguage::allLanguages();
    ASSERT_EQ(all.size(), 10u);
    std::vector<std::pair<std::string, std::string>> expected{
        {"", "Same as the system"}, {"zh-Hans", "简体中文"}, {"zh-Hant", "繁體中文"}, {"en", "English"},     {"ja", "日本語"},
        {"ko", "한국어"},           {"fr", "Français"},   {"es", "Español"},    {"pt-PT", "Português"}, {"de", "Deutsch"},
    };
    for (std::size_t raw = 0; raw < all.size(); ++raw) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(static_cast<std::size_t>(all[raw]->languageType()), raw);
        EXPECT_EQ(all[raw]->code(), expected[raw].first);
        EXPECT_EQ(all[raw]->title(), expected[raw].second);
        EXPECT_EQ(KZLanguage::code(all[raw]->languageType()), expected[raw].first);
    }
    EXPECT_NE(KZLanguage::allLanguages()[3], all[3]);  // made anew
    EXPECT_EQ(kz::makeLanguageType(9), LanguageType::german);
    EXPECT_EQ(kz::makeLanguageType(10), std::nullopt);
    EXPECT_EQ(kz::makeLanguageType(255), std::nullopt);
}

TEST_F(KZLanguageTest, AValueOutsideTheTableHasNoCode) {
    for (std::uint8_t raw : {10, 200, 255}) {
        SCOPED_TRACE(int(raw));
        auto type = static_cast<LanguageType>(raw);
        EXPECT_EQ(KZLanguage::code(type), "");
        auto model = KZLanguageModel::make(type);
        EXPECT_EQ(model->code(), "");
        EXPECT_EQ(model->title(), "");
    }
}

TEST_F(KZLanguageTest, TextsComeFromTheFrameworkWhenTheApplicationShipsIt) {
    std::string framework = std::string(kApp) + "/Contents/Frameworks/KZCategory.framework/Resources/en.lproj";
    std::filesystem::create_directories(host(framework));
    writeTable(framework, Dictionary{{"Cancel", "Never mind"}});
    EXPECT_EQ(KZLanguage::classBundle()->bundlePath(), std::string(kApp) + "/Contents/Frameworks/KZCategory.framework");
    EXPECT_EQ(model(LanguageType::followSystem)->title(), "Follow The System");  // the framework's table lacks it: the key shows

    machine().pushModalAnswer(1);
    KZLanguage::showRestartAlert({});
    ASSERT_EQ(machine().shownAlerts().size(), 1u);
    EXPECT_EQ(machine().shownAlerts()[0].buttons, (std::vector<std::string>{"Restart", "Never mind"}));
}

TEST_F(KZLanguageTest, CurrentTypeIsTheLanguageInUse) {
    struct Case {
        std::optional<Array> appleLanguages;
        LanguageType expected;
    };
    std::vector<Case> cases{
        {Array{"it"}, LanguageType::followSystem},
        {Array{"pt-PT"}, LanguageType::portuguese},
        {Array{"zh-Hans-CN", "en"}, LanguageType::simplifiedChinese},
        {Array{"ko"}, LanguageType::english},  // no Korean localisation: the development region
        {std::nullopt, LanguageType::english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appleLanguages ? Value(*c.appleLanguages).description() : "none");
        NSUserDefaults::standardUserDefaults()->setObject(c.appleLanguages ? Value(*c.appleLanguages) : Value(), "AppleLanguages");
        EXPECT_EQ(KZLanguage::currentType(), c.expected);
    }
}

TEST_F(KZLanguageTest, WritingTheOverrideWithoutRestart) {
    KZLanguage::set(LanguageType::german, false, [](bool) { FAIL() << "no alert, no closure"; });
    EXPECT_EQ(storedLanguages(), Value(Array{"de"}));
    auto file = PropertyList::readFile(host("/Users/tester/Library/Preferences/com.example.zorvo.plist"));
    ASSERT_TRUE(file && file->dictionary());
    EXPECT_EQ((*file->dictionary())["AppleLanguages"], Value(Array{"de"}));  // on disk at once

    KZLanguage::set(LanguageType::followSystem, false, {});
    EXPECT_TRUE(storedLanguages().isNull());
    EXPECT_TRUE(machine().shownAlerts().empty());
}

TEST_F(KZLanguageTest, ChoosingTheCurrentLanguageDoesNothing) {
    bool called = false;
    KZLanguage::set(model(LanguageType::english), LanguageType::english, [&](bool) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(storedLanguages().isNull());
    EXPECT_TRUE(machine().shownAlerts().empty());
}

TEST_F(KZLanguageTest, CancelKeepsTheApplicationRunningWithTheOverrideStored) {
    installRelaunchableApp();
    machine().pushModalAnswer(1);
    std::vector<bool> answers;
    KZLanguage::set(model(LanguageType::french), LanguageType::english, [&](bool restart) { answers.push_back(restart); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(storedLanguages(), Value(Array{"fr"}));
    EXPECT_FALSE(NSApplication::shared()->isTerminated());

    ASSERT_EQ(machine().shownAlerts().size(), 1u);
    sim::ShownAlert alert = machine().shownAlerts()[0];
    EXPECT_EQ(alert.style, NSAlertStyleWarning);
    EXPECT_EQ(alert.messageText, "A tip");
    EXPECT_EQ(alert.informativeText, "Restart app tips");  // no entry: the key shows
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Restart now", "Cancel"}));
    EXPECT_EQ(alert.response, NSAlertSecondButtonReturn);
    EXPECT_FALSE(relaunched());
}

TEST_F(KZLanguageTest, RestartRelaunchesANewInstanceAndTerminates) {
    installRelaunchableApp();
    machine().pushModalAnswer(0);
    bool terminatedBeforeClosure = true;
    KZLanguage::set(model(LanguageType::followSystem), LanguageType::japanese,
                    [&](bool restart) { terminatedBeforeClosure = !restart || NSApplication::shared()->isTerminated(); });
    EXPECT_FALSE(terminatedBeforeClosure);
    EXPECT_TRUE(storedLanguages().isNull());
    EXPECT_TRUE(NSApplication::shared()->isTerminated());
    ASSERT_TRUE(runUntil([&] { return relaunched(); }));
    EXPECT_EQ(ReadHostFile(host("/Users/tester/relaunched")), "again\n");
}

TEST_F(KZLanguageTest, AFailedRelaunchIsPrintedAndTheApplicationKeepsRunning) {
    // "/usr/bin/open" is there but leads nowhere (outside the Mac's own areas, paths only map into
    // the root once they exist there, so the folder is made in the root directly).
    std::string bin = rootFolder() + "/usr/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(bin + "/missing", bin + "/open");
    machine().pushModalAnswer(0);
    bool answer = false;
    testing::internal::CaptureStdout();
    KZLanguage::set(LanguageType::korean, true, [&](bool restart) { answer = restart; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "重启app失败:The file “open” doesn’t exist.\n");
    EXPECT_TRUE(answer);
    EXPECT_FALSE(NSApplication::shared()->isTerminated());
    EXPECT_EQ(storedLanguages(), Value(Array{"ko"}));
}
