#include "KZKit/String+KZHash.h"

#include <cstdio>

#include "CryptoKit/HashFunctions.h"
#include "Foundation/Base64.h"
#include "Foundation/UnicodeText.h"

namespace kz {

namespace {

mac::Data utf8(const std::string& text) { return mac::Data(text.begin(), text.end()); }

template <class Digest>
std::string hex(const Digest& digest, const char* format) {
    std::string out;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, format, byte);
        out += pair;
    }
    return out;
}

}  // namespace

std::string md5Lower(const std::string& text) { return hex(mac::Insecure::MD5::hash(utf8(text)), "%02x"); }

std::string md5Upper(const std::string& text) { return hex(mac::Insecure::MD5::hash(utf8(text)), "%02X"); }

std::string sha256(const std::string& text) { return hex(mac::SHA256::hash(utf8(text)), "%02x"); }

std::string base64Encode(const std::string& text) { return mac::Base64EncodedString(utf8(text)); }

std::string base64Decode(const std::string& text) {
    auto bytes = mac::Base64DecodedData(text);
    if (!bytes) return {};
    std::string decoded(bytes->begin(), bytes->end());
    return mac::IsValidUTF8(decoded) ? decoded : std::string();
}

}  // namespace kz
