#include "KZKit/String+KZValidation.h"

#include <gtest/gtest.h>

#include <functional>

using kz::isBankCardNumber;
using kz::isCarNumber;
using kz::isChineseMobileNumer;
using kz::isEmailAddress;
using kz::isIDCard;
using kz::isNumberOrChar;
using kz::isNumberText;
using kz::isValid;

namespace {

struct Case {
    std::string text;
    bool valid;
};

void check(const std::function<bool(const std::string&)>& test, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test(c.text), c.valid);
    }
}

}  // namespace

TEST(Validation, MobileNumbers) {
    check(isChineseMobileNumer, {
                                    {"13812345678", true},
                                    {"19912345678", true},
                                    {"12812345678", false},
                                    {"1381234567", false},
                                    {"138123456789", false},
                                    {"+8613812345678", false},
                                    {"8613812345678", false},
                                    {"138 1234 5678", false},
                                    {"138١2345678", false},  // an Arabic-Indic digit in place of 1
                                    {"1381234567８", false},  // a full-width digit
                                    {"", false},
                                });
}

TEST(Validation, EmailAddresses) {
    check(isEmailAddress, {
                              {"user@example.com", true},
                              {"first.last+tag@mail.example.cn", true},
                              {"a_b%c-d@host.info", true},
                              {"user@example.abcde", false},
                              {"user@example.c", false},
                              {"user@localhost", false},
                              {"@example.com", false},
                              {"user@@example.com", false},
                              {"用户@example.com", false},
                              {"user@example.com ", false},
                          });
}

TEST(Validation, IdentityNumbers) {
    check(isIDCard, {
                        {"110105199003071239", true},
                        {"11010519880615106X", true},
                        {"11010519880615106x", true},   // the check character in either case
                        {"110105199003071230", false},  // wrong check character
                        {"440304200002290014", true},   // 29 February 2000: divisible by 400
                        {"110105190002290017", false},  // 29 February 1900: by 100, not by 400
                        {"330102202404310014", false},  // 31 April
                        {"100105199003071237", false},  // region 10
                        {"990105199003071232", false},  // region 99
                        {"110105179003071230", false},  // born in 1790
                        {"310104199912319992", true},
                        {"1101051990030712٣4", false},  // an Arabic-Indic digit that would weigh 0
                        {"１１０１０５１９９００３０７１２３９", false},
                        {"11010519900307123", false},
                        {"1101051990030712399", false},
                        {"", false},
                    });
}

TEST(Validation, VehiclePlates) {
    check(isCarNumber, {
                           {"京A-12345", true},
                           {"粤B-AB12C", true},
                           {"沪C-1234学", true},
                           {"京A12345", false},
                           {"AA-12345", false},
                           {"京A-1234", false},
                           {"京A-123456", false},
                           {"京1-12345", false},
                       });
}

TEST(Validation, BankCardNumbers) {
    check(isBankCardNumber, {
                                {"4111111111111111", true},
                                {"4111111111111112", false},
                                {"79927398713", true},
                                {"6222 0212 3456 7890 128", true},
                                {"4111-1111-1111-1111", true},
                                {"6222021234567890129", false},
                                {"0", true},
                                {"", false},  // no digits: nothing was checked
                                {"a", false},
                                {"card number", false},
                                {"４１１１１１１１１１１１１１１１", false},
                            });
}

TEST(Validation, DigitsLettersAndPatterns) {
    check(isNumberText, {{"", true}, {"0123", true}, {"12a", false}, {"-1", false}, {"１２", false}, {"٣", false}});
    check(isNumberOrChar, {{"", false}, {"abc123", true}, {"ABC", true}, {"abc 123", false}, {"ａｂｃ", false}, {"１２", false}});
    EXPECT_TRUE(isValid("abc", "[a-c]+"));
    EXPECT_FALSE(isValid("abcd", "[a-c]+"));
    EXPECT_FALSE(isValid("xabc", "abc"));
    EXPECT_TRUE(isValid("", ""));
    EXPECT_FALSE(isValid("(", "("));  // not a pattern ICU compiles
}
