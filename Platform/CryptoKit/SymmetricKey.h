#pragma once

#include <cstddef>

#include "ObjC/Value.h"

namespace mac {

struct SymmetricKeySize {
    std::size_t bitCount;
    static SymmetricKeySize bits128() { return {128}; }
    static SymmetricKeySize bits192() { return {192}; }
    static SymmetricKeySize bits256() { return {256}; }
};

// A secret key for symmetric ciphers: any number of bytes; the cipher decides which sizes it takes.
class SymmetricKey {
public:
    explicit SymmetricKey(Data bytes) : bytes_(std::move(bytes)) {}
    // A fresh key from the system's random source.
    explicit SymmetricKey(SymmetricKeySize size);

    std::size_t bitCount() const { return bytes_.size() * 8; }
    const Data& bytes() const { return bytes_; }

private:
    Data bytes_;
};

}  // namespace mac
