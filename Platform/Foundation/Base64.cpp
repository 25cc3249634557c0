#include "Foundation/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace mac {

namespace {
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// OpenSSL's block functions take int lengths: work in slices well below that.
constexpr std::size_t kEncodeSlice = 3 * (1 << 20);
constexpr std::size_t kDecodeSlice = 4 * (1 << 20);

bool inAlphabet(char c) { return c != '\0' && std::strchr(kAlphabet, c) != nullptr; }
}  // namespace

std::string Base64EncodedString(const Data& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::vector<unsigned char> block(std::min(kEncodeSlice, data.size()) / 3 * 4 + 5);
    for (std::size_t at = 0; at < data.size(); at += kEncodeSlice) {
        int length = static_cast<int>(std::min(kEncodeSlice, data.size() - at));
        int written = EVP_EncodeBlock(block.data(), data.data() + at, length);
        out.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(written));
    }
    return out;
}

std::optional<Data> Base64DecodedData(const std::string& text) {
    // OpenSSL's decoder skips blanks and keeps the bytes that padding stands for, so the text is
    // checked here and only whole groups of the 64 characters reach it.
    std::string characters;
    characters.reserve(text.size());
    std::size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
        } else if (inAlphabet(c) && padding == 0) {
            characters.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    // The padding is exactly what the last group lacks: none after whole groups, two after two
    // characters, one after three (RFC 4648); a single character of a group holds no whole byte.
    std::size_t remainder = characters.size() % 4;
    if (remainder == 1 || padding != (4 - remainder) % 4) return std::nullopt;
    std::size_t decodedLength = characters.size() * 6 / 8;
    characters.append((4 - characters.size() % 4) % 4, 'A');

    Data out;
    out.reserve(characters.size() / 4 * 3);
    std::vector<unsigned char> block(std::min(kDecodeSlice, characters.size()) / 4 * 3);
    for (std::size_t at = 0; at < characters.size(); at += kDecodeSlice) {
        int length = static_cast<int>(std::min(kDecodeSlice, characters.size() - at));
        int written = EVP_DecodeBlock(block.data(), reinterpret_cast<const unsigned char*>(characters.data()) + at, length);
        if (written < 0) return std::nullopt;
        out.insert(out.end(), block.begin(), block.begin() + written);
    }
    out.resize(decodedLength);
    return out;
}

}  // namespace mac
