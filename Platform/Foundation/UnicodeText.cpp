#include "Foundation/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace mac {

std::string UppercaseString(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string LowercaseString(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string StringFromUTF16(const std::u16string& units) {
    std::string out;
    icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(out);
    return out;
}

std::u16string UTF16FromString(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::size_t UTF16Length(const std::string& text) {
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(text).length());
}

std::string substringWithRange(const std::string& text, NSRange range) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    auto length = static_cast<NSUInteger>(unicode.length());
    NSUInteger start = std::min(range.location, length);
    NSUInteger count = std::min(range.length, length - start);
    std::string out;
    unicode.tempSubString(static_cast<int32_t>(start), static_cast<int32_t>(count)).toUTF8String(out);
    return out;
}

std::string substringFromIndex(const std::string& text, NSUInteger index) {
    return substringWithRange(text, NSMakeRange(index, NSNotFound));
}

std::string substringToIndex(const std::string& text, NSUInteger index) { return substringWithRange(text, NSMakeRange(0, index)); }

std::vector<std::size_t> GraphemeBoundaries(const std::string& text) {
    std::vector<std::size_t> boundaries{0};
    if (text.empty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    // Over the UTF-8 bytes themselves, so the boundaries are byte offsets.
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) characters->setText(utf8, status);
    if (U_SUCCESS(status))
        for (int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next())
            boundaries.push_back(static_cast<std::size_t>(at));
    utext_close(utf8);
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

std::string PrefixOfGraphemeClusters(const std::string& text, std::size_t clusters, std::size_t marksPerCluster) {
    // Plain ASCII no longer than the count has no marks and no more characters than bytes: it is
    // kept whole without asking ICU where its characters end (window titles, as a rule).
    if (text.size() <= clusters && std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
    // A kept character holds its marks and a few more code points at most (joiners, emoji
    // sequences); what lies beyond that many bytes cannot be kept, so it is not read.
    constexpr std::size_t kOtherCodePoints = 16, kBytesPerCodePoint = 4;
    std::size_t window = clusters * (marksPerCluster + kOtherCodePoints) * kBytesPerCodePoint;
    std::size_t end = std::min(text.size(), window);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    std::string head = text.substr(0, end);
    auto boundaries = GraphemeBoundaries(head);
    std::string out;
    for (std::size_t i = 0; i + 1 < boundaries.size() && i < clusters; ++i) {
        std::size_t marks = 0;
        auto at = static_cast<int32_t>(boundaries[i]), stop = static_cast<int32_t>(boundaries[i + 1]);
        while (at < stop) {
            int32_t start = at;
            UChar32 c;
            U8_NEXT(head.data(), at, stop, c);
            bool mark = c >= 0 && (U_GET_GC_MASK(c) & U_GC_M_MASK);
            if (mark && ++marks > marksPerCluster) continue;
            out.append(head, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        }
    }
    return out;
}

}  // namespace mac

namespace mac {

bool IsValidUTF8(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR;
}

}  // namespace mac
