#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sim/Picture.h"

namespace mac::sim {

// A PNG image from a file or from bytes, read lazily and within bounds. Opening reads only what the
// image declares (its header) and checks that its chunks run complete up to the end chunk; the pixels
// are decoded when they are drawn, at the size they are drawn at, a row at a time, so a large image
// drawn small costs little more than its drawn size. Refused, as no image: a file that is not a
// regular file of at most kMaxBytes (a pipe or a device is never read), bytes that are not a PNG or
// are cut short, and an image with a side over kMaxSide or more than kMaxPixels pixels (an interlaced
// one, which can only be decoded whole, more than kMaxInterlacedPixels). A file that changes after it
// was opened draws nothing unless it still decodes as it was declared.
class PNGImage final : public Picture {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(32) << 20;
    static constexpr int kMaxSide = 1 << 15;
    static constexpr long long kMaxPixels = Bitmap::kMaxPixels;
    static constexpr long long kMaxInterlacedPixels = 1ll << 22;

    // A host path; empty when refused.
    static std::shared_ptr<const PNGImage> open(const std::string& hostPath);
    static std::shared_ptr<const PNGImage> make(std::vector<std::uint8_t> bytes);

    bool isInterlaced() const { return interlaced_; }

protected:
    BitmapRef draw(const CGRect& part, int w, int h) const override;

private:
    PNGImage(int width, int height, bool interlaced, std::string path, std::shared_ptr<const std::vector<std::uint8_t>> bytes)
        : Picture(width, height), interlaced_(interlaced), path_(std::move(path)), bytes_(std::move(bytes)) {}

    bool interlaced_;
    std::string path_;                                        // a file is read again to decode
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;  // else these bytes are decoded
};

}  // namespace mac::sim
