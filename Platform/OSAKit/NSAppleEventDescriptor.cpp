#include "OSAKit/NSAppleEventDescriptor.h"

#include <cstring>

#include "Foundation/UnicodeText.h"

namespace mac {

MAC_OBJECT_IMPL(NSAppleEventDescriptor, NSObject)

namespace {
// Seconds from 1904-01-01 (the Mac's date origin) to 2001-01-01 (Foundation's).
constexpr double kSeconds1904To2001 = 3061152000.0;

template <class T>
Data bytesOf(T value) {
    Data bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

template <class T>
std::optional<T> valueOf(const Data& bytes) {
    if (bytes.size() != sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}
}  // namespace

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::nullDescriptor() { return alloc<NSAppleEventDescriptor>(typeNull, Data()); }

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::listDescriptor() { return alloc<NSAppleEventDescriptor>(typeAEList, Data()); }

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithDescriptorType(DescType type, Data bytes) {
    return alloc<NSAppleEventDescriptor>(type, std::move(bytes));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithString(const std::string& text) {
    std::u16string units = UTF16FromString(text);
    Data bytes(units.size() * sizeof(char16_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return alloc<NSAppleEventDescriptor>(typeUnicodeText, std::move(bytes));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithInt32(std::int32_t value) {
    return alloc<NSAppleEventDescriptor>(typeSInt32, bytesOf(value));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithBoolean(bool value) {
    return alloc<NSAppleEventDescriptor>(typeBoolean, Data{static_cast<std::uint8_t>(value ? 1 : 0)});
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithDouble(double value) {
    return alloc<NSAppleEventDescriptor>(typeIEEE64BitFloatingPoint, bytesOf(value));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithDate(const Date& date) {
    auto seconds = static_cast<std::int64_t>(date.timeIntervalSinceReferenceDate + kSeconds1904To2001);
    return alloc<NSAppleEventDescriptor>(typeLongDateTime, bytesOf(seconds));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithFileURL(const URL& url) {
    const std::string& text = url.absoluteString();
    return alloc<NSAppleEventDescriptor>(typeFileURL, Data(text.begin(), text.end()));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorWithTypeCode(FourCharCode code) {
    return alloc<NSAppleEventDescriptor>(typeType, bytesOf(code));
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::appleEventWithEventClass(AEEventClass eventClass, AEEventID eventID,
                                                                                  const Descriptor& targetDescriptor, std::int16_t returnID,
                                                                                  std::int32_t transactionID) {
    auto event = alloc<NSAppleEventDescriptor>(typeAppleEvent, Data());
    event->eventClass_ = eventClass;
    event->eventID_ = eventID;
    event->target_ = targetDescriptor;
    event->returnID_ = returnID;
    event->transactionID_ = transactionID;
    return event;
}

std::optional<std::string> NSAppleEventDescriptor::stringValue() const {
    if (type_ != typeUnicodeText) return std::nullopt;
    std::u16string units(bytes_.size() / sizeof(char16_t), u'\0');
    if (!units.empty()) std::memcpy(units.data(), bytes_.data(), units.size() * sizeof(char16_t));
    return StringFromUTF16(units);
}

std::int32_t NSAppleEventDescriptor::int32Value() const {
    return type_ == typeSInt32 ? valueOf<std::int32_t>(bytes_).value_or(0) : 0;
}

bool NSAppleEventDescriptor::booleanValue() const { return type_ == typeBoolean && bytes_.size() == 1 && bytes_[0] != 0; }

double NSAppleEventDescriptor::doubleValue() const {
    return type_ == typeIEEE64BitFloatingPoint ? valueOf<double>(bytes_).value_or(0) : 0;
}

std::optional<Date> NSAppleEventDescriptor::dateValue() const {
    if (type_ != typeLongDateTime) return std::nullopt;
    auto seconds = valueOf<std::int64_t>(bytes_);
    if (!seconds) return std::nullopt;
    return Date{static_cast<double>(*seconds) - kSeconds1904To2001};
}

std::optional<URL> NSAppleEventDescriptor::fileURLValue() const {
    if (type_ != typeFileURL) return std::nullopt;
    return URL::make(std::string(bytes_.begin(), bytes_.end()));
}

FourCharCode NSAppleEventDescriptor::typeCodeValue() const { return type_ == typeType ? valueOf<FourCharCode>(bytes_).value_or(0) : 0; }

void NSAppleEventDescriptor::insertDescriptor(const Descriptor& descriptor, std::int64_t index) {
    if (!descriptor) return;
    if (index <= 0 || index > numberOfItems())
        items_.push_back(descriptor);
    else
        items_.insert(items_.begin() + (index - 1), descriptor);
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::descriptorAtIndex(std::int64_t index) const {
    if (index < 1 || index > numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index - 1)];
}

void NSAppleEventDescriptor::setParamDescriptor(const Descriptor& descriptor, AEKeyword keyword) {
    if (descriptor)
        parameters_[keyword] = descriptor;
    else
        parameters_.erase(keyword);
}

NSAppleEventDescriptor::Descriptor NSAppleEventDescriptor::paramDescriptorForKeyword(AEKeyword keyword) const {
    auto it = parameters_.find(keyword);
    return it == parameters_.end() ? nullptr : it->second;
}

}  // namespace mac
