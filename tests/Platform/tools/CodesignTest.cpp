#include <filesystem>
#include <fstream>

#include "Security/CodeSignature.h"
#include "Platform/tools/StandInTest.h"

using namespace mac;

namespace {

class CodesignTest : public test::StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        mac::sim::installBundle(kBundle, Dictionary{{"CFBundleExecutable", "Demo"}, {"CFBundleIdentifier", "com.example.demo"}});
    }
    static constexpr const char* kBundle = "/Applications/Demo.app";
};

}  // namespace

TEST_F(CodesignTest, ShowsTheSignatureRecordAsCodesignDoes) {
    CodeSignature signature{"com.example.demo",
                            {"Developer ID Application: Example Ltd (AB12CD34EF)", "Developer ID Certification Authority", "Apple Root CA"},
                            "AB12CD34EF"};
    ASSERT_TRUE(signature.write(kBundle));
    Result r = run("/usr/bin/codesign", {"-dv", "--verbose=4", kBundle});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput,
              "Executable=/Applications/Demo.app/Contents/MacOS/Demo\n"
              "Identifier=com.example.demo\n"
              "Format=app bundle with Mach-O thin (x86_64)\n"
              "Signature size=9000\n"
              "Authority=Developer ID Application: Example Ltd (AB12CD34EF)\n"
              "Authority=Developer ID Certification Authority\n"
              "Authority=Apple Root CA\n"
              "TeamIdentifier=AB12CD34EF\n");
    // Authorities show from verbosity 2.
    Result quiet = run("/usr/bin/codesign", {"-dv", kBundle});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errorOutput.find("Authority="), std::string::npos);
    EXPECT_NE(run("/usr/bin/codesign", {"-dvv", kBundle}).errorOutput.find("Authority=Apple Root CA\n"), std::string::npos);
}

TEST_F(CodesignTest, AdHocUnsignedAndMissingBundles) {
    ASSERT_TRUE((CodeSignature{"demo", {}, std::nullopt}).write(kBundle));
    Result adHoc = run("/usr/bin/codesign", {"-dv", "--verbose=4", kBundle});
    EXPECT_EQ(adHoc.status, 0);
    EXPECT_NE(adHoc.errorOutput.find("Signature=adhoc\nTeamIdentifier=not set\n"), std::string::npos);
    EXPECT_EQ(adHoc.errorOutput.find("Authority"), std::string::npos);

    mac::sim::installBundle("/Applications/Plain.app", Dictionary{});
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    std::vector<Case> cases{
        {{"-dv", "/Applications/Plain.app"}, 1, "/Applications/Plain.app: code object is not signed at all\n"},
        {{"-dv", "/Applications/Gone.app"}, 1, "/Applications/Gone.app: No such file or directory\n"},
        {{"-s", "-", kBundle}, 2, "codesign: unrecognized option `-s'\nUsage: codesign -d [-v...] [--verbose=N] path ...\n"},
        {{kBundle}, 2, "Usage: codesign -d [-v...] [--verbose=N] path ...\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Result r = run("/usr/bin/codesign", c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.errorOutput, c.message);
    }
}

TEST_F(CodesignTest, DamagedRecordsReadAsUnsigned) {
    std::filesystem::create_directories(host("/Applications/Demo.app/Contents/_CodeSignature"));
    struct Case {
        const char* what;
        std::string plist;
    };
    std::vector<Case> cases{
        {"not a property list", "garbage"},
        {"not a dictionary", "<plist><array/></plist>"},
        {"identifier not a text", "<plist><dict><key>Identifier</key><integer>3</integer></dict></plist>"},
        {"authority not a list", "<plist><dict><key>Identifier</key><string>x</string><key>Authority</key><string>y</string></dict></plist>"},
        {"authority entry not a text",
         "<plist><dict><key>Identifier</key><string>x</string><key>Authority</key><array><true/></array></dict></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(host(CodeSignature::recordPath(kBundle))) << c.plist;
        EXPECT_FALSE(CodeSignature::read(kBundle));
        EXPECT_EQ(run("/usr/bin/codesign", {"-dv", kBundle}).status, 1);
    }
}
