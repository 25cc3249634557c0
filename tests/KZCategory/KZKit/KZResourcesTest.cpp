/*
 * Tests where the kit finds its texts and images. Localized strings come from the embedded
 * framework once it has the table, else from the main bundle. Resource bundles are looked up in
 * the main bundle before the framework. KitImage returns an empty image instead of null when a
 * file is missing or unreadable. The fixture runs as an app bundle and writes property lists at
 * machine paths through put().
 */
#include "KZKit/KZResources.h"

#include <filesystem>

#include "Foundation/PropertyList.h"
#include "Sim/Bitmap.h"
#include "Testing/MachineTest.h"

using namespace mac;

class KZResourcesTest : public test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        app_ = runAsBundle("cn.mirelon.ZorvoTool");
    }
    void put(const std::string& macPath, const Value& plist) { ASSERT_TRUE(PropertyList::writeFile(plist, host(macPath))); }
    std::string app_;
};

TEST_F(KZResourcesTest, TextsComeFromTheFrameworkWhenItShipsElseTheMainBundle) {
    put(app_ + "/Contents/Resources/en.lproj/KZLanguage.strings", Dictionary{{"Restart", "Restart now"}});
    EXPECT_EQ(kz::KitLocalizedString("Restart", "KZLanguage"), "Restart now");
    // A key missing from the table comes back unchanged.
    EXPECT_EQ(kz::KitLocalizedString("Cancel", "KZLanguage"), "Cancel");

    put(app_ + "/Contents/Frameworks/KZCategory.framework/Resources/en.lproj/KZLanguage.strings", Dictionary{{"Restart", "From kit"}});
    // Once the framework's table exists, KitBundle is the framework, and its text overrides the
    // main bundle's.
    EXPECT_EQ(kz::KitBundle()->bundlePath(), app_ + "/Contents/Frameworks/KZCategory.framework");
    EXPECT_EQ(kz::KitLocalizedString("Restart", "KZLanguage"), "From kit");
}

TEST_F(KZResourcesTest, ImagesAreLookedUpInTheMainBundleThenTheFramework) {
    std::string kitImages = app_ + "/Contents/Frameworks/KZCategory.framework/Resources/KZHud.bundle";
    std::filesystem::create_directories(host(kitImages));
    ASSERT_TRUE(WriteHostFileAtomically(host(kitImages + "/success.png"), "png"));
    EXPECT_EQ(kz::KitResourcePath("KZHud", "success.png"), kitImages + "/success.png");
    // A missing file or an unknown resource bundle gives no path.
    EXPECT_FALSE(kz::KitResourcePath("KZHud", "missing.png"));
    EXPECT_FALSE(kz::KitResourcePath("KZPermissionManager", "row.png"));

    std::filesystem::create_directories(host(app_ + "/Contents/Resources/KZHud.bundle"));
    EXPECT_FALSE(kz::KitResourcePath("KZHud", "success.png"));  // the main bundle's copy wins, and lacks the file
}

TEST_F(KZResourcesTest, KitImagesAreTheirFilesOrTheEmptyImage) {
    std::string bundle = app_ + "/Contents/Resources/KZHud.bundle";
    std::filesystem::create_directories(host(bundle));
    auto pixels = sim::Bitmap::make(6, 4);
    ASSERT_TRUE(pixels->writePNGFile(host(bundle + "/success.png"), 0, 0, 6, 4));
    ASSERT_TRUE(WriteHostFileAtomically(host(bundle + "/error.png"), "not a png"));
    auto image = kz::KitImage("KZHud", "success.png");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isValid());
    EXPECT_EQ(image->size(), (CGSize{6, 4}));
    // A file that is not a PNG, a missing file, or an unknown component each give a non-null image
    // that is invalid and 0 by 0.
    for (auto [component, file] : {std::pair{"KZHud", "error.png"}, std::pair{"KZHud", "missing.png"}, std::pair{"KZNothing", "a.png"}}) {
        SCOPED_TRACE(file);
        auto empty = kz::KitImage(component, file);
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->isValid());
        EXPECT_EQ(empty->size(), (CGSize{0, 0}));
    }
}
