#include "KZKit/KZColor.h"

#include <gtest/gtest.h>

#include "AppKit/NSGraphicsContext.h"
#include "AppKit/NSWindow.h"
#include "Testing/AppKitTest.h"

namespace kz {

TEST(KZColor, HexTextsMustBeTheWholeText) {
    struct Case {
        const char* text;
        std::optional<std::string> hex;  // as written back; none: no colour
    };
    const std::vector<Case> cases = {
        {"fff", "#FFFFFF"},       {"#fff", "#FFFFFF"},       {"#ffffff", "#FFFFFF"},   {"#FFF8", "#FFFFFF88"},
        {"1a2", "#11AA22"},       {"1a2b", "#11AA22BB"},     {"12345678", "#12345678"}, {"123456FF", "#123456"},
        {"#", std::nullopt},      {"", std::nullopt},        {"##fff", std::nullopt},  {" fff", std::nullopt},
        {"ggg", std::nullopt},    {"12345", std::nullopt},   {"1234567", std::nullopt}, {"fff\n", std::nullopt},
        {"123456789", std::nullopt}, {"ff", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = colorWithHexString(c.text);
        ASSERT_EQ(static_cast<bool>(color), c.hex.has_value());
        if (color) {
            EXPECT_EQ(hexString(color), *c.hex);
        }
    }
}

TEST(KZColor, OpacityPrintsInTheLongFormUnlessItRoundsToFull) {
    EXPECT_EQ(hexString(RGBA(255, 0, 128, 0.999)), "#FF0080");
    EXPECT_EQ(hexString(RGBA(255, 0, 128, 0.99)), "#FF0080FC");
    EXPECT_EQ(hexStringWithAlpha(RGBA(1, 2, 3, 1)), "#010203FF");
    EXPECT_EQ(hexStringWithoutAlpha(RGBA(1, 2, 3, 0.2)), "#010203");
}

TEST(KZColor, ComponentFunctionsAndConstants) {
    EXPECT_EQ(Hex(0xff123456)->cgColor(), Hex(0x123456)->cgColor()) << "bits above 24 are ignored";
    EXPECT_EQ(hexString(Hex(0x123456)), "#123456");
    EXPECT_EQ(RGBA(255, 255, 255, 1)->cgColor(), mac::CGColor::white());
    EXPECT_EQ(RGB(51)->redComponent(), 0.2);
    EXPECT_EQ(BlackColorAlpha(0.3)->cgColor(), mac::CGColor::gray(0, 0.3));
    EXPECT_EQ(WhiteColor(0.5, 0.5)->cgColor(), mac::CGColor::gray(0.5, 0.5));
    EXPECT_EQ(WhiteColor(), WhiteColor());
    EXPECT_EQ(ClearColor()->alphaComponent(), 0);
    for (int i = 0; i < 200; ++i) {
        auto c = RandomColor();
        ASSERT_LT(c->redComponent(), 1);
        ASSERT_LT(c->greenComponent(), 1);
        ASSERT_LT(c->blueComponent(), 1);
        ASSERT_EQ(c->alphaComponent(), 1);
    }
    EXPECT_EQ(alpha(RedColor(), 0.25)->cgColor(), mac::CGColor::sRGB(1, 0, 0, 0.25));
}

class KZColorAppearanceTest : public mac::test::MachineTest {};

TEST_F(KZColorAppearanceTest, LightAndDarkColoursFollowTheDrawingAppearance) {
    auto both = colorWithLight(RedColor(), BlueColor());
    auto lightOnly = colorWithLight(RedColor(), nullptr);
    for (const char* name : {mac::NSAppearanceNameAqua.c_str(), mac::NSAppearanceNameDarkAqua.c_str(), mac::NSAppearanceNameVibrantDark.c_str(),
                             mac::NSAppearanceNameVibrantLight.c_str()}) {
        SCOPED_TRACE(name);
        auto appearance = mac::NSAppearance::named(name);
        appearance->performAsCurrentDrawingAppearance([&] {
            EXPECT_EQ(both->cgColor(), appearance->isDark() ? mac::CGColor::sRGB(0, 0, 1) : mac::CGColor::sRGB(1, 0, 0));
            EXPECT_EQ(lightOnly->cgColor(), mac::CGColor::sRGB(1, 0, 0));
        });
    }
}

namespace {
// Fills itself with one colour as it draws.
class Swatch : public mac::NSView {
    MAC_OBJECT(Swatch)
public:
    static std::shared_ptr<Swatch> make(const mac::CGRect& frame) { return makeView<Swatch>(frame); }
    void drawRect(const mac::CGRect&) override {
        color->setFill();
        mac::NSGraphicsContext::currentContext()->cgContext().fill(bounds());
    }
    NSColorRef color;

protected:
    Swatch() = default;
};
MAC_OBJECT_IMPL(Swatch, mac::NSView)

class KZColorDrawingTest : public mac::test::AppKitTest {};
}  // namespace

TEST_F(KZColorDrawingTest, ADynamicColourRedrawsWhenTheMachineTurnsDark) {
    auto window = makeWindow(mac::CGRect::make(0, 0, 40, 40));
    auto swatch = Swatch::make(mac::CGRect::make(0, 0, 40, 40));
    swatch->color = colorWithLight(RGBA(200, 0, 0, 1), RGBA(0, 0, 200, 1));
    window->contentView()->addSubview(swatch);
    commit();
    EXPECT_EQ(pixel(*window, {20, 20}), (mac::RGBA8{200, 0, 0, 255}));
    machine().setDarkMode(true);
    commit();
    EXPECT_EQ(pixel(*window, {20, 20}), (mac::RGBA8{0, 0, 200, 255}));
    machine().setDarkMode(false);
    commit();
    EXPECT_EQ(pixel(*window, {20, 20}), (mac::RGBA8{200, 0, 0, 255}));
}

}  // namespace kz
