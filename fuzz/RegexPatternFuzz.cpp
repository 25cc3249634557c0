// Regular-expression patterns from outside: the first byte picks the options, the rest up to the
// first NUL is the pattern and what follows the text. A pattern that does not compile gives no
// ranges; every range of a match lies inside the text or is NSNotFound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/UnicodeText.h"
#include "FuzzTarget.h"
#include "KZKit/String+KZ.h"

ZORVO_FUZZ_TARGET(RegexPattern) {
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t split = rest.find('\0');
    std::string pattern = rest.substr(0, split);
    std::string text = split == std::string::npos ? pattern : rest.substr(split + 1);
    std::uint64_t length = mac::UTF16Length(text);
    for (const auto& range : kz::match(text, pattern, data[0] & 0x7f)) {
        if (range.location == mac::NSNotFound) {
            if (range.length != 0) std::abort();
        } else if (range.location + range.length > length) {
            std::abort();
        }
    }
    for (const auto& range : kz::rangesOf(text, pattern))
        if (range.location + range.length > length || kz::substring(text, range) != pattern) {
            // A literal occurrence is the pattern itself, unless the text held malformed UTF-8.
            if (mac::IsValidUTF8(text) && mac::IsValidUTF8(pattern)) std::abort();
        }
    return 0;
}
