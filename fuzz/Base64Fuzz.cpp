// Base64 texts from outside (the kit's base64Decode of any text).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/Base64.h"
#include "FuzzTarget.h"
#include "KZKit/String+KZHash.h"

ZORVO_FUZZ_TARGET(Base64) {
    std::string text(reinterpret_cast<const char*>(data), size);
    kz::base64Decode(text);
    if (auto decoded = mac::Base64DecodedData(text)) {
        // Whatever decodes is whole groups of four, padding included, and must encode to a text of
        // its own length that decodes to the same bytes.
        std::string encoded = mac::Base64EncodedString(*decoded);
        if (text.size() % 4 != 0 || encoded.size() != text.size() || mac::Base64DecodedData(encoded) != decoded) std::abort();
    }
    return 0;
}
