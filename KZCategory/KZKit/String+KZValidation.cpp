#include "KZKit/String+KZValidation.h"

#include <algorithm>
#include <array>

#include "Foundation/NSPredicate.h"

namespace kz {

namespace {

constexpr std::array<const char*, 35> kRegionCodes{"11", "12", "13", "14", "15", "21", "22", "23", "31", "32", "33", "34",
                                                   "35", "36", "37", "41", "42", "43", "44", "45", "46", "50", "51", "52",
                                                   "53", "54", "61", "62", "63", "64", "65", "71", "81", "82", "91"};
constexpr std::array<int, 17> kWeights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr const char* kCheckCharacters = "10X98765432";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

bool birthDateIsValid(const std::string& year, const std::string& monthDay) {
    if (!isValid(year, "^(18|19|20)[0-9]{2}$")) return false;
    if (monthDay.compare(0, 2, "02") == 0)
        return isValid(monthDay, isLeapYear(std::stoi(year)) ? "^02(0[1-9]|[1-2][0-9])$" : "^02(0[1-9]|1[0-9]|2[0-8])$");
    return isValid(monthDay, "(01|03|05|07|08|10|12)(0[1-9]|[1-2][0-9]|3[0-1])|(04|06|09|11)(0[1-9]|[1-2][0-9]|30)");
}

}  // namespace

bool isValid(const std::string& text, const std::string& pattern) {
    auto predicate = mac::NSPredicate::make("SELF MATCHES %@", {pattern});
    return predicate && predicate->evaluate(text);
}

bool isChineseMobileNumer(const std::string& text) { return isValid(text, "^(1[3-9][0-9])[0-9]{8}$"); }

bool isEmailAddress(const std::string& text) { return isValid(text, "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"); }

bool isIDCard(const std::string& text) {
    // Only ASCII passes this first test, so byte offsets below are character offsets.
    if (!isValid(text, "^[0-9]{17}([0-9]|[xX])$")) return false;
    std::string region = text.substr(0, 2);
    if (std::none_of(kRegionCodes.begin(), kRegionCodes.end(), [&](const char* code) { return region == code; })) return false;
    if (!birthDateIsValid(text.substr(6, 4), text.substr(10, 4))) return false;
    int sum = 0;
    for (std::size_t i = 0; i < kWeights.size(); ++i) sum += (isDigit(text[i]) ? text[i] - '0' : 0) * kWeights[i];
    char check = text[17] == 'x' ? 'X' : text[17];
    return check == kCheckCharacters[sum % 11];
}

bool isCarNumber(const std::string& text) {
    return isValid(text, "^[\u4e00-\u9fff]{1}[a-zA-Z]{1}-[a-zA-Z0-9]{4}[a-zA-Z0-9\u4e00-\u9fff]$");
}

bool isBankCardNumber(const std::string& text) {
    // A text without digits would pass the sum unchecked.
    if (std::none_of(text.begin(), text.end(), isDigit)) return false;
    int sum = 0, position = 0;
    for (auto it = text.rbegin() + 1; it != text.rend(); ++it) {
        if (!isDigit(*it)) continue;
        int digit = *it - '0';
        if (position++ % 2 == 0) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
        sum += digit;
    }
    int check = isDigit(text.back()) ? text.back() - '0' : 0;
    return (sum + check) % 10 == 0;
}

bool isNumberText(const std::string& text) { return isValid(text, "[0-9]*"); }

bool isNumberOrChar(const std::string& text) { return isValid(text, "^[A-Za-z0-9]+$"); }

}  // namespace kz
