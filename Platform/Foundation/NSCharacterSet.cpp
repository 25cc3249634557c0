#include "Foundation/NSCharacterSet.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace mac {

struct NSCharacterSet::Storage {
    icu::UnicodeSet set;
};

NSCharacterSet NSCharacterSet::fromPattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto storage = std::make_shared<Storage>();
    storage->set.applyPattern(icu::UnicodeString(pattern, -1, US_INV), status);
    if (U_FAILURE(status)) storage->set.clear();
    storage->set.freeze();
    return NSCharacterSet(std::move(storage));
}

NSCharacterSet NSCharacterSet::alphanumericCharacterSet() {
    static const NSCharacterSet set = fromPattern("[[:L:][:M:][:N:]]");
    return set;
}

NSCharacterSet NSCharacterSet::punctuationCharacterSet() {
    static const NSCharacterSet set = fromPattern("[:P:]");
    return set;
}

NSCharacterSet NSCharacterSet::symbolCharacterSet() {
    static const NSCharacterSet set = fromPattern("[:S:]");
    return set;
}

NSCharacterSet NSCharacterSet::whitespaceCharacterSet() {
    static const NSCharacterSet set = fromPattern("[[:Zs:]\\u0009]");
    return set;
}

NSCharacterSet NSCharacterSet::decimalDigitCharacterSet() {
    static const NSCharacterSet set = fromPattern("[:Nd:]");
    return set;
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(const std::string& characters) {
    auto storage = std::make_shared<Storage>();
    storage->set.addAll(icu::UnicodeString::fromUTF8(characters)).freeze();
    return NSCharacterSet(std::move(storage));
}

NSCharacterSet NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    static const NSCharacterSet set = fromPattern("[[:Z:]\\u0009-\\u000D\\u0085]");
    return set;
}

NSCharacterSet NSCharacterSet::unionWith(const NSCharacterSet& other) const {
    auto storage = std::make_shared<Storage>();
    storage->set.addAll(storage_->set).addAll(other.storage_->set).freeze();
    return NSCharacterSet(std::move(storage));
}

bool NSCharacterSet::longCharacterIsMember(char32_t scalar) const { return storage_->set.contains(static_cast<UChar32>(scalar)); }

bool NSCharacterSet::containsEveryScalarOf(const std::string& text) const {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
        if (!storage_->set.contains(unicode.char32At(i))) return false;
    return true;
}

std::size_t NSCharacterSet::leadingMembersEnd(const std::string& text) const {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
    return static_cast<std::size_t>(storage_->set.spanUTF8(text.data(), static_cast<int32_t>(text.size()), USET_SPAN_CONTAINED));
}

std::size_t NSCharacterSet::trailingMembersStart(const std::string& text) const {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return text.size();
    return static_cast<std::size_t>(storage_->set.spanBackUTF8(text.data(), static_cast<int32_t>(text.size()), USET_SPAN_CONTAINED));
}

std::string NSCharacterSet::trimming(const std::string& text) const {
    std::size_t start = leadingMembersEnd(text);
    std::string rest = text.substr(start);
    return rest.substr(0, trailingMembersStart(rest));
}

}  // namespace mac
