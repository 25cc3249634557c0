#pragma once

// Reads a fuzz input as a stream of choices for targets that build structured input (a machine, a
// list of windows) rather than parse the bytes themselves. Past the end every read gives zero, so
// any input describes something.
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }
    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    bool flag() { return byte() & 1; }
    // A number below `bound` (at least 1).
    std::size_t below(std::size_t bound) { return byte() % bound; }
    template <typename T>
    T raw() {
        T value{};
        std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    // Mostly ordinary sizes and places, sometimes any bit pattern (NaN, infinities, huge values).
    double number() {
        std::uint8_t kind = byte();
        if (kind < 160) return static_cast<double>(raw<std::int16_t>());
        if (kind < 200) return raw<std::int16_t>() / 8.0;
        return raw<double>();
    }
    std::int64_t integer() { return flag() ? static_cast<std::int64_t>(byte() % 16) : raw<std::int64_t>(); }
    // Up to `max` bytes, as they come: invalid UTF-8 and NULs included.
    std::string text(std::size_t max = 64) {
        std::size_t n = below(max + 1);
        if (n > size_) n = size_;
        std::string s(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz
