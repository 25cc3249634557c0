#include "CoreImage/CIFilter.h"

#include <algorithm>
#include <cmath>

namespace mac {

MAC_OBJECT_IMPL(CIFilter, NSObject)

namespace {
const std::map<std::string, CIVector>& clampDefaults() {
    static const std::map<std::string, CIVector> defaults{{kCIInputMinComponentsKey, CIVector(0, 0, 0, 0)},
                                                          {kCIInputMaxComponentsKey, CIVector(1, 1, 1, 1)}};
    return defaults;
}

CGFloat clamped(CGFloat value, CGFloat lo, CGFloat hi) {
    if (!std::isfinite(lo)) lo = 0;
    if (!std::isfinite(hi)) hi = 1;
    return std::clamp(value, std::min(lo, hi), hi);
}

std::uint32_t toByte(CGFloat value) { return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }
}  // namespace

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
    if (name != kCIColorClamp) return nullptr;
    return alloc<CIFilter>(name);
}

void CIFilter::setDefaults() { vectors_ = clampDefaults(); }

void CIFilter::setValue(const CIVector& value, const std::string& key) {
    if (clampDefaults().count(key)) vectors_[key] = value;
}

std::optional<CIVector> CIFilter::vectorForKey(const std::string& key) const {
    auto it = vectors_.find(key);
    if (it == vectors_.end()) return std::nullopt;
    return it->second;
}

CIVector CIFilter::parameter(const std::string& key) const {
    auto it = vectors_.find(key);
    return it != vectors_.end() ? it->second : clampDefaults().at(key);
}

void CIFilter::filterPixels(std::uint32_t* pixels, int width, int height, int stride) const {
    if (!pixels || width <= 0 || height <= 0) return;
    CIVector lo = parameter(kCIInputMinComponentsKey), hi = parameter(kCIInputMaxComponentsKey);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = row[x];
            CGFloat a = (p >> 24) / 255.0;
            CGFloat c[3] = {((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0};
            for (CGFloat& v : c) v = a > 0 ? v / a : 0;  // the filter works on straight colour
            CGFloat na = clamped(a, lo.W(), hi.W());
            std::uint32_t out = toByte(na) << 24;
            for (int i = 0; i < 3; ++i) out |= toByte(clamped(c[i], lo.valueAtIndex(i), hi.valueAtIndex(i)) * na) << (16 - 8 * i);
            row[x] = out;
        }
    }
}

}  // namespace mac
