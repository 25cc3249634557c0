/*
 * Table-checks the prefix string each KZLogStyle factory yields: numbers 0 to 10 get their own
 * symbol, 11 and -1 share one fallback symbol, an emoji style gives back its own text and the
 * default style gives an empty prefix.
 */
#include "KZLogStyle.h"

#include <gtest/gtest.h>

using kz::KZLogStyle;

TEST(KZLogStyleTest, EachStyleGivesItsPrefix) {
    struct Case {
        KZLogStyle style;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {KZLogStyle::number(0), "0️⃣"},  {KZLogStyle::number(7), "7️⃣"},       {KZLogStyle::number(10), "🔟"},
        {KZLogStyle::number(11), "🔢"}, {KZLogStyle::number(-1), "🔢"},      {KZLogStyle::emoji("🐞"), "🐞"},
        {KZLogStyle::default_(), ""},   {KZLogStyle::success(), "✅"},        {KZLogStyle::failure(), "❌"},
        {KZLogStyle::warning(), "⚠️"},   {KZLogStyle::flag(), "🚩"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(c.style.prefix(), c.prefix);
    }
}
