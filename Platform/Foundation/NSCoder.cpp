#include "Foundation/NSCoder.h"

#include <map>
#include <mutex>

namespace mac {

namespace {
std::mutex registryMutex;
std::map<const ObjCClass*, NSCodingRegistration>& registry() {
    static std::map<const ObjCClass*, NSCodingRegistration> classes;
    return classes;
}

// A class some other part already defined under the name is used as it is.
const ObjCClass& valueClass(const char* name) {
    if (const ObjCClass* known = ObjCClass::named(name)) return *known;
    return registerClass(name, &NSObject::classObject(), {});
}

constexpr const char* kMisuse = "This coder cannot perform the operation.";
}  // namespace

void NSCodingRegisterClass(const ObjCClass& cls, bool supportsSecureCoding, NSCodingDecoder decoder) {
    std::lock_guard lock(registryMutex);
    registry()[&cls] = {supportsSecureCoding, std::move(decoder)};
}

std::optional<NSCodingRegistration> NSCodingRegisteredClass(const ObjCClass& cls) {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(&cls);
    if (it == registry().end()) return std::nullopt;
    return it->second;
}

const ObjCClass& NSNumberClass() {
    static const ObjCClass& c = valueClass("NSNumber");
    return c;
}
const ObjCClass& NSStringClass() {
    static const ObjCClass& c = valueClass("NSString");
    return c;
}
const ObjCClass& NSDataClass() {
    static const ObjCClass& c = valueClass("NSData");
    return c;
}
const ObjCClass& NSDateClass() {
    static const ObjCClass& c = valueClass("NSDate");
    return c;
}
const ObjCClass& NSURLClass() {
    static const ObjCClass& c = valueClass("NSURL");
    return c;
}
const ObjCClass& NSArrayClass() {
    static const ObjCClass& c = valueClass("NSArray");
    return c;
}
const ObjCClass& NSDictionaryClass() {
    static const ObjCClass& c = valueClass("NSDictionary");
    return c;
}

const ObjCClass* NSCodingClassOf(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::null: return nullptr;
        case Value::Kind::boolean:
        case Value::Kind::integer:
        case Value::Kind::unsignedInteger:
        case Value::Kind::floating: return &NSNumberClass();
        case Value::Kind::text: return &NSStringClass();
        case Value::Kind::data: return &NSDataClass();
        case Value::Kind::date: return &NSDateClass();
        case Value::Kind::url: return &NSURLClass();
        case Value::Kind::array: return &NSArrayClass();
        case Value::Kind::dictionary: return &NSDictionaryClass();
        case Value::Kind::object: {
            auto object = value.object();
            return object ? &object->objcClass() : nullptr;
        }
    }
    return nullptr;
}

void NSCoder::encodeObject(const Value&, const std::string&) { failWithError(kMisuse); }
void NSCoder::encodeInteger(std::int64_t, const std::string&) { failWithError(kMisuse); }
void NSCoder::encodeInt64(std::int64_t, const std::string&) { failWithError(kMisuse); }
void NSCoder::encodeBool(bool, const std::string&) { failWithError(kMisuse); }
void NSCoder::encodeDouble(double, const std::string&) { failWithError(kMisuse); }

bool NSCoder::containsValueForKey(const std::string&) const { return false; }

std::int64_t NSCoder::decodeInteger(const std::string&) {
    failWithError(kMisuse);
    return 0;
}
std::int64_t NSCoder::decodeInt64(const std::string&) {
    failWithError(kMisuse);
    return 0;
}
bool NSCoder::decodeBool(const std::string&) {
    failWithError(kMisuse);
    return false;
}
double NSCoder::decodeDouble(const std::string&) {
    failWithError(kMisuse);
    return 0;
}
Value NSCoder::decodeObject(const std::vector<const ObjCClass*>&, const std::string&) {
    failWithError(kMisuse);
    return {};
}

void NSCoder::failWithError(const std::string& description) {
    if (!error_) error_ = description;  // the first fault explains the others
}

}  // namespace mac
