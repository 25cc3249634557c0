#pragma once

#include <optional>
#include <string>

#include "ObjC/Value.h"

namespace mac {

// Data's Base64 forms (RFC 4648: the standard 64 characters, "=" filling the last group), as
// Foundation writes and reads them with no options, over OpenSSL.

// One line, however long, padded to a multiple of four characters.
std::string Base64EncodedString(const Data& data);
// Strict: every character must be one of the 64 or a final "=", so blanks and line breaks fail; the
// padding must be exactly what fills the last group of four, no more and no less. Unused low bits of the last
// character are ignored, as Foundation ignores them.
std::optional<Data> Base64DecodedData(const std::string& text);

}  // namespace mac
