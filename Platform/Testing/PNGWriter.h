#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mac::test {

// PNG files made byte by byte, for tests of what reads them: any colour type and bit depth,
// interlaced or not, with a palette and transparency where asked. A large image streams through
// zlib a row at a time, so a test can make an image that decodes to far more than it holds.
struct PNGSpec {
    int width = 1, height = 1;
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // A pixel's samples in the image's own terms (grey or palette index first, alpha last), at its
    // bit depth.
    std::function<std::array<std::uint16_t, 4>(int x, int y)> pixel = [](int, int) { return std::array<std::uint16_t, 4>{0, 0, 0, 255}; };
    // Every row is the same: made once (for large images that are not interlaced).
    bool rowsAlike = false;
    std::vector<std::uint8_t> palette;  // RGB triples
    std::vector<std::uint8_t> transparency;  // the tRNS chunk's bytes, when given
};

std::vector<std::uint8_t> MakePNG(const PNGSpec& spec);
// The bytes written to a host path; false when they cannot be.
bool WritePNG(const PNGSpec& spec, const std::string& hostPath);

}  // namespace mac::test
