#include "KZKit/AESCrypt.h"

#include "CommonCrypto/CommonCryptor.h"
#include "CryptoKit/AESGCM.h"
#include "Foundation/UnicodeText.h"
#include "KZKit/PrintLine.h"

namespace kz {

namespace {

bool isAESKeySize(std::size_t size) { return size == mac::kCCKeySizeAES128 || size == mac::kCCKeySizeAES192 || size == mac::kCCKeySizeAES256; }

template <class T>
std::optional<T> notice(const std::string& line) {
    PrintLine(line);
    return std::nullopt;
}

std::optional<std::string> text(const mac::Data& bytes) {
    std::string decoded(bytes.begin(), bytes.end());
    if (!mac::IsValidUTF8(decoded)) return std::nullopt;
    return decoded;
}

struct Crypted {
    mac::CCCryptorStatus status;
    mac::Data bytes;
};

// One CCCrypt call with room for a block more than the input.
Crypted crypt(mac::CCOperation op, mac::CCOptions options, const mac::Data& key, const std::uint8_t* iv, const std::uint8_t* in,
              std::size_t length) {
    mac::Data out(length + mac::kCCBlockSizeAES128);
    std::size_t moved = 0;
    mac::CCCryptorStatus status = mac::CCCrypt(op, mac::kCCAlgorithmAES, options, key.data(), key.size(), iv, in, length, out.data(),
                                               out.size(), &moved);
    out.resize(status == mac::kCCSuccess ? moved : 0);
    return {status, out};
}

std::optional<mac::Data> encrypt(const std::string& plain, mac::CCOptions options, const mac::Data& key, const std::uint8_t* iv) {
    Crypted result = crypt(mac::kCCEncrypt, options, key, iv, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    if (result.status != mac::kCCSuccess) return notice<mac::Data>("AES encryption failed with status : " + std::to_string(result.status));
    return result.bytes;
}

}  // namespace

std::optional<mac::Data> aesEncrypt(const std::string& text, const mac::SymmetricKey& key) {
    auto box = mac::AES::GCM::seal(mac::Data(text.begin(), text.end()), key);
    if (!box) return std::nullopt;
    return box->combined();
}

std::optional<mac::Data> aesCBCEncrypt(const std::string& text, const mac::Data& key, const mac::Data& iv) {
    if (!isAESKeySize(key.size())) return notice<mac::Data>("aesCBCEncrypt invalid aes key size");
    // CommonCrypto reads one whole block of IV, whatever the buffer holds.
    if (iv.size() != mac::kCCBlockSizeAES128) return notice<mac::Data>("aesCBCEncrypt invalid iv size");
    return encrypt(text, mac::kCCOptionPKCS7Padding, key, iv.data());
}

std::optional<mac::Data> aesECBEncrypt(const std::string& text, const mac::Data& key) {
    if (!isAESKeySize(key.size())) return notice<mac::Data>("aesECBEncrypt invalid aes key size");
    return encrypt(text, mac::kCCOptionPKCS7Padding | mac::kCCOptionECBMode, key, nullptr);
}

std::optional<std::string> AESCrypt::decrypt(const mac::Data& combined, const mac::SymmetricKey& key) {
    auto box = mac::AES::GCM::SealedBox::make(combined);
    if (!box) return std::nullopt;
    auto opened = mac::AES::GCM::open(*box, key);
    if (!opened) return std::nullopt;
    return text(*opened);
}

std::optional<std::string> AESCrypt::cbcDecrypt(const mac::Data& data, const mac::Data& key) {
    if (data.size() < mac::kCCBlockSizeAES128 || !isAESKeySize(key.size())) return notice<std::string>("AESCrypt cbcDecrypt invalid params");
    Crypted result = crypt(mac::kCCDecrypt, mac::kCCOptionPKCS7Padding, key, data.data(), data.data() + mac::kCCBlockSizeAES128,
                           data.size() - mac::kCCBlockSizeAES128);
    if (result.status != mac::kCCSuccess) return notice<std::string>("AESCrypt cbcDecrypt failed : " + std::to_string(result.status));
    return text(result.bytes);
}

std::optional<std::string> AESCrypt::ecbDecrypt(const mac::Data& data, const mac::Data& key) {
    if (!isAESKeySize(key.size())) return notice<std::string>("AESCrypt ecbDecrypt invalid params");
    Crypted result = crypt(mac::kCCDecrypt, mac::kCCOptionPKCS7Padding | mac::kCCOptionECBMode, key, nullptr, data.data(), data.size());
    if (result.status != mac::kCCSuccess) return notice<std::string>("AESCrypt ecbDecrypt failed : " + std::to_string(result.status));
    return text(result.bytes);
}

}  // namespace kz
