#pragma once

#include <string>

namespace kz {

// Tests of common input formats of mainland China on a whole text. Where a format means digits it
// takes only the ASCII digits 0 to 9: full-width digits and other scripts' digits never pass.

// The text matches the ICU pattern as a whole ("SELF MATCHES"); false for a pattern ICU cannot compile.
bool isValid(const std::string& text, const std::string& pattern);
// Eleven digits beginning 13 to 19.
bool isChineseMobileNumer(const std::string& text);
// name@domain.tld with a top-level part of two to four letters.
bool isEmailAddress(const std::string& text);
// An 18-character resident identity number: region, birth date and ISO 7064 MOD 11-2 check character.
bool isIDCard(const std::string& text);
// A province ideograph, a letter, a hyphen, four letters or digits, and a letter, digit or ideograph.
bool isCarNumber(const std::string& text);
// The Luhn check over the digits (other characters are skipped); a text without any digit fails.
bool isBankCardNumber(const std::string& text);
// Only digits; the empty text included.
bool isNumberText(const std::string& text);
// One or more ASCII letters or digits.
bool isNumberOrChar(const std::string& text);

}  // namespace kz
