#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CoreImage/CIVector.h"
#include "ObjC/NSObject.h"

namespace mac {

inline const std::string kCIColorClamp = "CIColorClamp";
inline const std::string kCIInputMinComponentsKey = "inputMinComponents";
inline const std::string kCIInputMaxComponentsKey = "inputMaxComponents";

// An image filter by name, with its parameters. The filters here: "CIColorClamp" (each colour
// component, alpha included, kept within inputMinComponents ... inputMaxComponents, unpremultiplied;
// defaults (0, 0, 0, 0) and (1, 1, 1, 1)). Layers run their filters over what they composite.
class CIFilter : public NSObject {
    MAC_OBJECT(CIFilter)
public:
    // A filter of a known name, its parameters unset; empty for any other name.
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name);

    const std::string& name() const { return name_; }
    void setDefaults();
    // Known vector parameters only; any other key is ignored.
    void setValue(const CIVector& value, const std::string& key);
    std::optional<CIVector> vectorForKey(const std::string& key) const;

    // Filters premultiplied 0xAARRGGBB pixels in place (rows `stride` bytes apart). Unset parameters
    // take their defaults.
    void filterPixels(std::uint32_t* pixels, int width, int height, int stride) const;

private:
    explicit CIFilter(std::string name) : name_(std::move(name)) {}
    CIVector parameter(const std::string& key) const;

    std::string name_;
    std::map<std::string, CIVector> vectors_;
};

}  // namespace mac
