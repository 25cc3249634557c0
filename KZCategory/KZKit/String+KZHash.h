#pragma once

#include <string>

namespace kz {

// Digests and Base64 of a text's UTF-8 bytes.

// MD5 (RFC 1321) in 32 hexadecimal digits, lower or upper case.
std::string md5Lower(const std::string& text);
std::string md5Upper(const std::string& text);
// SHA-256 (FIPS 180-4) in 64 lower-case hexadecimal digits.
std::string sha256(const std::string& text);
// Base64 (RFC 4648) on one line, padded with "=".
std::string base64Encode(const std::string& text);
// The decoded bytes as text; the empty text when the receiver is not strict Base64 (blanks and line
// breaks included) or the bytes are not UTF-8.
std::string base64Decode(const std::string& text);

}  // namespace kz
