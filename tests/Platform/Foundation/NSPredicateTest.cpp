#include "Foundation/NSPredicate.h"

#include <gtest/gtest.h>

using namespace mac;

TEST(NSPredicate, MatchesTestTheWholeText) {
    struct Case {
        std::string pattern;
        Value object;
        bool matches;
    };
    std::vector<Case> cases{
        {"[0-9]+", "123", true},   {"[0-9]+", "123a", false}, {"[0-9]+", "a123", false}, {"b", "abc", false},
        {"^abc$", "abc", true},    {"a|b", "a", true},        {"[一-鿿]{2}", "中文", true}, {"\\d", "٣", true},
        {"[0-9]", "٣", false},     {".*", "", true},          {"[0-9]+", 123, false},      {"[0-9]+", Value(), false},
        {"(unclosed", "(", false}, {"[z-a]", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.object.description());
        auto predicate = NSPredicate::make("SELF MATCHES %@", {c.pattern});
        ASSERT_TRUE(predicate);
        EXPECT_EQ(predicate->evaluate(c.object), c.matches);
    }
}

TEST(NSPredicate, UnderstandsOnlyTheMatchesForm) {
    EXPECT_TRUE(NSPredicate::make("  self   matches  %@ ", {"x"}));
    EXPECT_FALSE(NSPredicate::make("SELF LIKE %@", {"x"}));
    EXPECT_FALSE(NSPredicate::make("SELF MATCHES 'x'", {}));
    EXPECT_FALSE(NSPredicate::make("SELF MATCHES %@", {}));
    EXPECT_FALSE(NSPredicate::make("SELF MATCHES %@", {Value(3)}));
    EXPECT_FALSE(NSPredicate::make("SELF MATCHES %@ OR SELF MATCHES %@", {"x", "y"}));
}

TEST(NSPredicate, MatchesBacktracksIntoEveryAlternative) {
    // A first match of "a" would not cover "ab"; the whole-text test finds the longer alternative.
    auto predicate = NSPredicate::make("SELF MATCHES %@", {Value("a|ab")});
    EXPECT_TRUE(predicate->evaluate(Value("ab")));
    EXPECT_FALSE(predicate->evaluate(Value("abc")));
    EXPECT_FALSE(NSPredicate::make("SELF MATCHES %@", {Value("(")})->evaluate(Value("(")));
}
