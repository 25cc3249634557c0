#include "AppKit/NSAppearance.h"

#include <gtest/gtest.h>

using namespace mac;

TEST(NSAppearance, BestMatchPrefersTheExactNameThenTheSameFamily) {
    struct Case {
        NSAppearanceName appearance;
        std::vector<NSAppearanceName> names;
        std::optional<NSAppearanceName> expected;
    };
    const std::vector<Case> cases = {
        {NSAppearanceNameDarkAqua, {NSAppearanceNameDarkAqua, NSAppearanceNameAqua}, NSAppearanceNameDarkAqua},
        {NSAppearanceNameAqua, {NSAppearanceNameDarkAqua, NSAppearanceNameAqua}, NSAppearanceNameAqua},
        {NSAppearanceNameVibrantDark, {NSAppearanceNameAqua, NSAppearanceNameDarkAqua}, NSAppearanceNameDarkAqua},
        {NSAppearanceNameVibrantLight, {NSAppearanceNameDarkAqua, NSAppearanceNameAqua}, NSAppearanceNameAqua},
        {NSAppearanceNameAqua, {NSAppearanceNameDarkAqua}, std::nullopt},
        {NSAppearanceNameDarkAqua, {"NoSuchAppearance"}, std::nullopt},
        {NSAppearanceNameDarkAqua, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appearance);
        EXPECT_EQ(NSAppearance::named(c.appearance)->bestMatchFromAppearancesWithNames(c.names), c.expected);
    }
}

TEST(NSAppearance, NamedAppearancesAreSharedAndUnknownNamesGiveNone) {
    EXPECT_EQ(NSAppearance::named(NSAppearanceNameDarkAqua), NSAppearance::named(NSAppearanceNameDarkAqua));
    EXPECT_FALSE(NSAppearance::named("NSAppearanceNameSomethingElse"));
}
