#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mac::sim {

// Pixels as the window server and the drawing layer share them: premultiplied 32-bit words in the
// host's byte order, 0xAARRGGBB (cairo's ARGB32), rows from the top. Once handed out as a
// BitmapRef a bitmap is never written again, so any thread may read it and nobody copies it.
struct Bitmap {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;

    // The most pixels one bitmap holds (64 MiB of them): a window of a 5K screen at twice its
    // points fits, a bogus size does not.
    static constexpr long long kMaxPixels = 1ll << 24;
    static bool fits(long long width, long long height) { return width > 0 && height > 0 && width * height <= kMaxPixels; }
    // A cleared (transparent) bitmap; empty dimensions when a side is not positive, the size is over
    // the limit or the memory cannot be had.
    static std::shared_ptr<Bitmap> make(int width, int height);
    // A PNG of the rectangle (x, y, w, h) of this bitmap; false or empty when it cannot be written.
    bool writePNGFile(const std::string& hostPath, int x, int y, int w, int h) const;
    std::vector<std::uint8_t> pngData(int x, int y, int w, int h) const;
    bool isEmpty() const { return width == 0 || height == 0; }
    // The word at (x, y); 0 outside the bitmap.
    std::uint32_t pixel(int x, int y) const;
    std::uint32_t* row(int y) { return reinterpret_cast<std::uint32_t*>(bytes.data() + static_cast<std::size_t>(y) * bytesPerRow); }
};

using BitmapRef = std::shared_ptr<const Bitmap>;

// The pixels that cover a length of points at one pixel per point; 0 for a length that is not
// finite or not positive.
int PixelsFor(double points);

// An opaque colour as a premultiplied word.
constexpr std::uint32_t OpaquePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xff000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

}  // namespace mac::sim
