#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Carbon/MacTypes.h"
#include "ObjC/Date.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

using DescType = FourCharCode;
using AEKeyword = FourCharCode;
using AEEventClass = FourCharCode;
using AEEventID = FourCharCode;

inline constexpr DescType typeNull = FourCharCodeOf("null");
inline constexpr DescType typeBoolean = FourCharCodeOf("bool");
inline constexpr DescType typeSInt32 = FourCharCodeOf("long");
inline constexpr DescType typeIEEE64BitFloatingPoint = FourCharCodeOf("doub");
inline constexpr DescType typeUnicodeText = FourCharCodeOf("utxt");
inline constexpr DescType typeLongDateTime = FourCharCodeOf("ldt ");
inline constexpr DescType typeFileURL = FourCharCodeOf("furl");
inline constexpr DescType typeType = FourCharCodeOf("type");
inline constexpr DescType typeAEList = FourCharCodeOf("list");
inline constexpr DescType typeAppleEvent = FourCharCodeOf("aevt");
inline constexpr DescType typeProcessSerialNumber = FourCharCodeOf("psn ");

inline constexpr AEEventClass kASAppleScriptSuite = FourCharCodeOf("ascr");
inline constexpr AEEventID kASSubroutineEvent = FourCharCodeOf("psbr");
inline constexpr AEKeyword keyASSubroutineName = FourCharCodeOf("snam");
inline constexpr AEKeyword keyDirectObject = FourCharCodeOf("----");
inline constexpr FourCharCode cMissingValue = FourCharCodeOf("msng");

inline constexpr std::int16_t kAutoGenerateReturnID = -1;
inline constexpr std::int32_t kAnyTransactionID = 0;

// A typed value as Apple events carry it: a scalar (its bytes in the type's own layout), a list of
// descriptors (positions count from 1), or an Apple event with a target and keyed parameters.
class NSAppleEventDescriptor : public NSObject {
    MAC_OBJECT(NSAppleEventDescriptor)
public:
    using Descriptor = std::shared_ptr<NSAppleEventDescriptor>;

    static Descriptor nullDescriptor();
    static Descriptor listDescriptor();
    static Descriptor descriptorWithDescriptorType(DescType type, Data bytes);
    static Descriptor descriptorWithString(const std::string& text);  // UTF-16, as typeUnicodeText holds it
    static Descriptor descriptorWithInt32(std::int32_t value);
    static Descriptor descriptorWithBoolean(bool value);
    static Descriptor descriptorWithDouble(double value);
    static Descriptor descriptorWithDate(const Date& date);  // seconds since 1904-01-01 UTC
    static Descriptor descriptorWithFileURL(const URL& url);
    static Descriptor descriptorWithTypeCode(FourCharCode code);  // typeType; cMissingValue is AppleScript's missing value
    static Descriptor appleEventWithEventClass(AEEventClass eventClass, AEEventID eventID, const Descriptor& targetDescriptor,
                                              std::int16_t returnID, std::int32_t transactionID);

    DescType descriptorType() const { return type_; }
    const Data& data() const { return bytes_; }

    // The value, when the descriptor is of that type; plain defaults otherwise (as AppleScript's
    // coercions fail quietly through these accessors).
    std::optional<std::string> stringValue() const;
    std::int32_t int32Value() const;
    bool booleanValue() const;
    double doubleValue() const;
    std::optional<Date> dateValue() const;
    std::optional<URL> fileURLValue() const;
    FourCharCode typeCodeValue() const;

    // Lists: 0 appends; a position past the end appends too.
    std::int64_t numberOfItems() const { return static_cast<std::int64_t>(items_.size()); }
    void insertDescriptor(const Descriptor& descriptor, std::int64_t index);
    Descriptor descriptorAtIndex(std::int64_t index) const;

    // Apple events.
    AEEventClass eventClass() const { return eventClass_; }
    AEEventID eventID() const { return eventID_; }
    std::int16_t returnID() const { return returnID_; }
    std::int32_t transactionID() const { return transactionID_; }
    const Descriptor& targetDescriptor() const { return target_; }
    void setParamDescriptor(const Descriptor& descriptor, AEKeyword keyword);
    Descriptor paramDescriptorForKeyword(AEKeyword keyword) const;

private:
    NSAppleEventDescriptor(DescType type, Data bytes) : type_(type), bytes_(std::move(bytes)) {}

    DescType type_;
    Data bytes_;
    std::vector<Descriptor> items_;
    AEEventClass eventClass_ = 0;
    AEEventID eventID_ = 0;
    std::int16_t returnID_ = 0;
    std::int32_t transactionID_ = 0;
    Descriptor target_;
    std::map<AEKeyword, Descriptor> parameters_;
};

}  // namespace mac
