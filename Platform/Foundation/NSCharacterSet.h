#pragma once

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
    // Separators (Z*), tab, the line ends U+000A to U+000D and U+0085.
    static NSCharacterSet whitespaceAndNewlineCharacterSet();

    NSCharacterSet unionWith(const NSCharacterSet& other) const;
    bool longCharacterIsMember(char32_t scalar) const;
    // True when every Unicode scalar of the UTF-8 text is in the set (also for the empty text).
    bool containsEveryScalarOf(const std::string& text) const;
    // The UTF-8 text without the set's characters at its start and end.
    std::string trimming(const std::string& text) const;

private:
    struct Storage;
    explicit NSCharacterSet(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}
    static NSCharacterSet fromPattern(const char* pattern);
    std::shared_ptr<const Storage> storage_;
};

}  // namespace mac
