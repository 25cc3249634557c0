#include "KZKit/KZAppInfo.h"

#include "Foundation/NSBundle.h"
#include "Foundation/PropertyList.h"
#include "Testing/MachineTest.h"

using namespace mac;
// Names, not the namespace: in a unity batch a using-directive reaches the sources after it.
using kz::APP_Build_Number;
using kz::APP_Version;
using kz::App_Name;
using kz::Bundle_Id;
using kz::System_OS_Version;

class KZAppInfoTest : public test::MachineTest {
protected:
    // A new launch of the application with this bundle as its own.
    void launch(const std::string& path, const Dictionary& info, const std::optional<Dictionary>& localized = std::nullopt) {
        machine().reset();
        machine().setRoot(rootFolder());
        mac::sim::installBundle(path, info);
        if (localized) {
            ASSERT_TRUE(PropertyList::writeFile(Value(*localized), host(path + "/Contents/Resources/en.lproj/InfoPlist.strings")));
        }
        NSBundle::setMain(NSBundle::make(path));
    }
};

TEST_F(KZAppInfoTest, ReadsTheMainBundle) {
    launch("/Applications/ZorvoTool.app",
           {{"CFBundleIdentifier", "cn.mirelon.ZorvoTool"}, {"CFBundleShortVersionString", "2.3.1"}, {"CFBundleVersion", "231"}});
    EXPECT_EQ(APP_Version(), "2.3.1");
    EXPECT_EQ(APP_Build_Number(), "231");
    EXPECT_EQ(Bundle_Id(), "cn.mirelon.ZorvoTool");

    launch("/Applications/Bare.app", {{"CFBundleShortVersionString", 2}});
    EXPECT_EQ(APP_Version(), "");
    EXPECT_EQ(APP_Build_Number(), "");
    EXPECT_EQ(Bundle_Id(), "");
    EXPECT_EQ(App_Name(), "");
}

TEST_F(KZAppInfoTest, DisplayNameIsTheFirstTextInOrder) {
    struct Case {
        Dictionary info;
        std::optional<Dictionary> localized;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{"CFBundleDisplayName", "Plain Display"}, {"CFBundleName", "Plain"}}, Dictionary{{"CFBundleDisplayName", "Local Display"}}, "Local Display"},
        {{{"CFBundleDisplayName", "Plain Display"}}, Dictionary{{"CFBundleName", "Local"}}, "Plain Display"},
        {{{"CFBundleDisplayName", 5}, {"CFBundleName", "Plain"}}, Dictionary{{"CFBundleName", "Local"}}, "Local"},
        {{{"CFBundleName", "Plain"}}, std::nullopt, "Plain"},
        {{{"CFBundleDisplayName", Array{}}}, std::nullopt, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        launch("/Applications/Case" + std::to_string(n++) + ".app", c.info, c.localized);
        EXPECT_EQ(App_Name(), c.expected);
    }
}

TEST_F(KZAppInfoTest, SystemVersionHasThreePartsAndIsKeptForTheRun) {
    machine().setOSVersion({15, 0, 0});
    EXPECT_EQ(System_OS_Version(), "15.0.0");
    machine().setOSVersion({14, 6, 1});
    EXPECT_EQ(System_OS_Version(), "15.0.0");
    machine().reset();
    machine().setOSVersion({14, 6, 1});
    EXPECT_EQ(System_OS_Version(), "14.6.1");
}

TEST_F(KZAppInfoTest, BundleValuesAreKeptForTheRun) {
    launch("/Applications/One.app", {{"CFBundleIdentifier", "one"}, {"CFBundleName", "One"}});
    EXPECT_EQ(Bundle_Id(), "one");
    EXPECT_EQ(App_Name(), "One");
    NSBundle::setMain(NSBundle::make(mac::sim::installBundle("/Applications/Two.app", {{"CFBundleIdentifier", "two"}, {"CFBundleName", "Two"}})));
    EXPECT_EQ(Bundle_Id(), "one");
    EXPECT_EQ(App_Name(), "One");
}
