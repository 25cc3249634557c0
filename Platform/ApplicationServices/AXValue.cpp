/*
 * Boxes one of five kinds of value (point, size, rect, range or error) in an AXValue. Every kind
 * is stored in the same three fields and tagged by type_. A point lives in the rect's origin and a
 * size in the rect's size, and the fields a kind does not use stay zeroed. The make overloads fill
 * those fields, and AXValueCreate picks an overload from a type tag and an untyped pointer.
 * AXValueGetValue copies a value back out only when the requested tag matches the stored one.
 */
#include "ApplicationServices/AXValue.h"

#include <sstream>

namespace mac {

MAC_OBJECT_IMPL(AXValue, NSObject)

std::shared_ptr<AXValue> AXValue::make(CGPoint point) { return alloc<AXValue>(kAXValueCGPointType, CGRect{point, {}}, CFRange{}, kAXErrorSuccess); }
std::shared_ptr<AXValue> AXValue::make(CGSize size) { return alloc<AXValue>(kAXValueCGSizeType, CGRect{{}, size}, CFRange{}, kAXErrorSuccess); }
std::shared_ptr<AXValue> AXValue::make(CGRect rect) { return alloc<AXValue>(kAXValueCGRectType, rect, CFRange{}, kAXErrorSuccess); }
std::shared_ptr<AXValue> AXValue::make(CFRange range) { return alloc<AXValue>(kAXValueCFRangeType, CGRect{}, range, kAXErrorSuccess); }
std::shared_ptr<AXValue> AXValue::make(AXError error) { return alloc<AXValue>(kAXValueAXErrorType, CGRect{}, CFRange{}, error); }

// Prints each kind in nested braces: a rect at (1, 2) of size 3 by 4 gives "{{1, 2}, {3, 4}}". An
// illegal type gives the empty string.
std::string AXValue::description() const {
    std::ostringstream out;
    switch (type_) {
        case kAXValueCGPointType: out << "{" << rect_.origin.x << ", " << rect_.origin.y << "}"; break;
        case kAXValueCGSizeType: out << "{" << rect_.size.width << ", " << rect_.size.height << "}"; break;
        case kAXValueCGRectType:
            out << "{{" << rect_.origin.x << ", " << rect_.origin.y << "}, {" << rect_.size.width << ", " << rect_.size.height << "}}";
            break;
        case kAXValueCFRangeType: out << "{" << range_.location << ", " << range_.length << "}"; break;
        case kAXValueAXErrorType: out << error_; break;
        case kAXValueIllegalType: break;
    }
    return out.str();
}

// A null or non-AXValue `other` fails the cast and compares unequal. A point never equals a size
// with the same numbers, because type_ differs.
bool AXValue::isEqual(const NSObject* other) const {
    auto v = dynamic_cast<const AXValue*>(other);
    return v && v->type_ == type_ && v->rect_ == rect_ && v->range_ == range_ && v->error_ == error_;
}

// valuePtr is cast to the struct the tag names without any check, so it must point at exactly that
// type. The illegal tag gives an empty reference.
AXValueRef AXValueCreate(AXValueType type, const void* valuePtr) {
    if (!valuePtr) return nullptr;
    switch (type) {
        case kAXValueCGPointType: return AXValue::make(*static_cast<const CGPoint*>(valuePtr));
        case kAXValueCGSizeType: return AXValue::make(*static_cast<const CGSize*>(valuePtr));
        case kAXValueCGRectType: return AXValue::make(*static_cast<const CGRect*>(valuePtr));
        case kAXValueCFRangeType: return AXValue::make(*static_cast<const CFRange*>(valuePtr));
        case kAXValueAXErrorType: return AXValue::make(*static_cast<const AXError*>(valuePtr));
        case kAXValueIllegalType: break;
    }
    return nullptr;
}

// An empty reference reports the illegal type rather than failing.
AXValueType AXValueGetType(const AXValueRef& value) { return value ? value->type() : kAXValueIllegalType; }

bool AXValueGetValue(const AXValueRef& value, AXValueType type, void* valuePtr) {
    // Checking the stored tag first means a rect read as a point returns false instead of handing
    // back its origin. No make overload stores the illegal type, so that case never reaches the
    // switch with a live value.
    if (!value || !valuePtr || value->type_ != type) return false;
    switch (type) {
        case kAXValueCGPointType: *static_cast<CGPoint*>(valuePtr) = value->rect_.origin; return true;
        case kAXValueCGSizeType: *static_cast<CGSize*>(valuePtr) = value->rect_.size; return true;
        case kAXValueCGRectType: *static_cast<CGRect*>(valuePtr) = value->rect_; return true;
        case kAXValueCFRangeType: *static_cast<CFRange*>(valuePtr) = value->range_; return true;
        case kAXValueAXErrorType: *static_cast<AXError*>(valuePtr) = value->error_; return true;
        case kAXValueIllegalType: break;
    }
    return false;
}

}  // namespace mac
