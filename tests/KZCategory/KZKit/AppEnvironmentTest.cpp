#include "KZKit/AppEnvironment.h"

#include <filesystem>

#include "KZCategory/KZLogFixture.h"
#include "Security/CodeSignature.h"
#include "Sim/StandInPrograms.h"

using namespace mac;
using kz::AppEnvironment;

namespace {

class AppEnvironmentTest : public kz::test::KZLogFixture {
protected:
    void SetUp() override {
        KZLogFixture::SetUp();
        kz::KZ_LOG_RELEASE = true;
        ASSERT_TRUE(sim::InstallStandInPrograms(mac::test::BuildFolder() + "/tools"));
        bundle = runAsBundle("com.example.channel", Dictionary{{"CFBundleExecutable", "Channel"}});
    }
    // A fresh launch of the bundle signed with the chain (empty: ad hoc).
    void launchSignedBy(const std::vector<std::string>& authorities) {
        relaunchLogging();
        ASSERT_TRUE((CodeSignature{"com.example.channel", authorities, "AB12CD34EF"}).write(bundle));
    }
    // A new launch whose log is captured from the start.
    void relaunchLogging() {
        relaunch();
        kz::KZ_LOG_RELEASE = true;
        mac::LogSink::setCapturing(true);
    }
    std::string bundle;
};

}  // namespace

TEST_F(AppEnvironmentTest, TheLastMatchingAuthorityDecides) {
    struct Case {
        std::vector<std::string> authorities;
        AppEnvironment environment;
        bool testing;
    };
    std::vector<Case> cases{
        {{"Apple Mac OS Application Signing", "Apple Worldwide Developer Relations Certification Authority", "Apple Root CA"},
         AppEnvironment::appStore, false},
        {{"TestFlight Beta Distribution", "Apple Root CA"}, AppEnvironment::testFlight, true},
        {{"Developer ID Application: Example Ltd (AB12CD34EF)", "Developer ID Certification Authority", "Apple Root CA"},
         AppEnvironment::developerID, false},
        {{"Apple Distribution: Example Ltd (AB12CD34EF)", "Apple Root CA"}, AppEnvironment::adHoc, false},
        {{"Apple Development: Jane Doe (XY98ZW76VU)", "Apple Worldwide Developer Relations Certification Authority"},
         AppEnvironment::development, true},
        {{"Apple Development: Jane Doe (XY98ZW76VU)", "TestFlight Beta Distribution"}, AppEnvironment::testFlight, true},
        {{"Apple Mac OS Application Signing (copy)"}, AppEnvironment::other, false},
        {{"Some Company CA"}, AppEnvironment::other, false},
        {{}, AppEnvironment::other, false},  // ad hoc: no authority at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorities.empty() ? "ad hoc" : c.authorities[0]);
        launchSignedBy(c.authorities);
        EXPECT_EQ(kz::AppRunningEnvironment(), c.environment);
        EXPECT_EQ(kz::IsTesting(), c.testing);
        EXPECT_EQ(loggedTexts(), std::vector<std::string>{"当前App的运行环境为：" + kz::rawValue(c.environment)});
    }
}

TEST_F(AppEnvironmentTest, IsWorkedOutOncePerLaunch) {
    launchSignedBy({"Developer ID Application: Example Ltd (AB12CD34EF)"});
    EXPECT_EQ(kz::AppRunningEnvironment(), AppEnvironment::developerID);
    ASSERT_TRUE((CodeSignature{"x", {"Apple Development: Jane"}, std::nullopt}).write(bundle));
    EXPECT_EQ(kz::AppRunningEnvironment(), AppEnvironment::developerID);
    EXPECT_FALSE(kz::IsTesting());
    EXPECT_EQ(loggedTexts().size(), 1u) << "the signing tool ran once";
}

TEST_F(AppEnvironmentTest, FailuresGiveOther) {
    relaunchLogging();
    EXPECT_EQ(kz::AppRunningEnvironment(), AppEnvironment::other);  // unsigned: codesign exits 1
    EXPECT_EQ(loggedTexts(), std::vector<std::string>{"Get AppRunningEnvironment error: " + bundle + ": code object is not signed at all"});

    std::filesystem::remove(host("/usr/bin/codesign"));
    relaunchLogging();
    EXPECT_EQ(kz::AppRunningEnvironment(), AppEnvironment::other);
    EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"Get AppRunningEnvironment error: The file “codesign” doesn’t exist.",
                                                       "当前App的运行环境为：Other"}));
}

TEST_F(AppEnvironmentTest, RawValuesAndTheSandbox) {
    for (auto environment : {AppEnvironment::appStore, AppEnvironment::testFlight, AppEnvironment::developerID, AppEnvironment::adHoc,
                             AppEnvironment::development, AppEnvironment::other})
        EXPECT_EQ(kz::makeAppEnvironment(kz::rawValue(environment)), environment);
    EXPECT_EQ(kz::rawValue(AppEnvironment::appStore), "App store");
    EXPECT_EQ(kz::makeAppEnvironment("app store"), std::nullopt);
    EXPECT_EQ(kz::makeAppEnvironment("Other "), std::nullopt);

    machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    EXPECT_FALSE(kz::AppIsSanbox());
    relaunch();
    machine().setEnvironmentValue("APP_SANDBOX_CONTAINER_ID", "");
    EXPECT_TRUE(kz::AppIsSanbox());
}
