#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ApplicationServices/AXError.h"
#include "CoreGraphics/CGGeometry.h"
#include "ObjC/NSObject.h"

namespace mac {

struct CFRange {
    std::int64_t location = 0, length = 0;
    bool operator==(const CFRange& o) const { return location == o.location && length == o.length; }
};

enum AXValueType : std::uint32_t {
    kAXValueIllegalType = 0,
    kAXValueCGPointType = 1,
    kAXValueCGSizeType = 2,
    kAXValueCGRectType = 3,
    kAXValueCFRangeType = 4,
    kAXValueAXErrorType = 5,
};

// A boxed geometry value, as Accessibility hands out positions, sizes, frames and ranges. Attribute
// values travel as mac::Value; an AXValue is one of its objects.
class AXValue : public NSObject {
    MAC_OBJECT(AXValue)
public:
    static std::shared_ptr<AXValue> make(CGPoint point);
    static std::shared_ptr<AXValue> make(CGSize size);
    static std::shared_ptr<AXValue> make(CGRect rect);
    static std::shared_ptr<AXValue> make(CFRange range);
    static std::shared_ptr<AXValue> make(AXError error);

    AXValueType type() const { return type_; }
    std::string description() const override;
    bool isEqual(const NSObject* other) const override;

private:
    friend bool AXValueGetValue(const std::shared_ptr<AXValue>&, AXValueType, void*);
    AXValue(AXValueType type, CGRect rect, CFRange range, AXError error) : type_(type), rect_(rect), range_(range), error_(error) {}

    AXValueType type_;
    CGRect rect_;  // a point is its origin, a size its size
    CFRange range_;
    AXError error_;
};

using AXValueRef = std::shared_ptr<AXValue>;

// `valuePtr` points to a CGPoint, CGSize, CGRect, CFRange or AXError as `type` says; empty for the
// illegal type or a null pointer.
AXValueRef AXValueCreate(AXValueType type, const void* valuePtr);
AXValueType AXValueGetType(const AXValueRef& value);
// Copies the value out as `type`; false (and nothing written) when the value is of another type.
bool AXValueGetValue(const AXValueRef& value, AXValueType type, void* valuePtr);

}  // namespace mac
