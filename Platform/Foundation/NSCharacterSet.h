#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mac {

// Foundation's character sets, over ICU's general categories: letters and digits are L*, M* and N*,
// punctuation P*, symbols S*. Sets are immutable values; union makes a new one.
class NSCharacterSet {
public:
    static NSCharacterSet alphanumericCharacterSet();
    static NSCharacterSet punctuationCharacterSet();
    static NSCharacterSet symbolCharacterSet();
    // Space separators (Zs) and tab: no line ends.
    static NSCharacterSet whitespaceCharacterSet();
    // Decimal digits of every script (Nd).
    static NSCharacterSet decimalDigitCharacterSet();
    // Exactly the scalars of the UTF-8 text.
    static NSCharacterSet characterSetWithCharactersInString(const std::string& characters);
    // Separators (Z*), tab, the line ends U+000A to U+000D and U+0085.
    static NSCharacterSet whitespaceAndNewlineCharacterSet();

    NSCharacterSet unionWith(const NSCharacterSet& other) const;
    bool longCharacterIsMember(char32_t scalar) const;
    // True when every Unicode scalar of the UTF-8 text is in the set (also for the empty text).
    bool containsEveryScalarOf(const std::string& text) const;
    // The UTF-8 text without the set's characters at its start and end.
    std::string trimming(const std::string& text) const;
    // Byte offsets into the UTF-8 text: where its leading run of members ends, and where its trailing
    // run of members begins (0 when every scalar is a member).
    std::size_t leadingMembersEnd(const std::string& text) const;
    std::size_t trailingMembersStart(const std::string& text) const;

private:
    struct Storage;
    explicit NSCharacterSet(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}
    static NSCharacterSet fromPattern(const char* pattern);
    std::shared_ptr<const Storage> storage_;
};

}  // namespace mac
