#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "ObjC/Date.h"
#include "ObjC/URL.h"

namespace mac {

class NSObject;
class Value;
struct DictionaryEntry;

using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;

// A dictionary with text keys that keeps insertion order, like the property lists and JSON the
// system reads. Small ones are searched in order; past a few entries an index of the keys finds
// them in constant time, so a settings file of many keys loads in linear time.
class Dictionary {
public:
    using Entry = DictionaryEntry;

    Dictionary();
    Dictionary(std::initializer_list<Entry> entries);
    // Defined where the entry type is complete.
    Dictionary(const Dictionary&);
    Dictionary(Dictionary&&) noexcept;
    Dictionary& operator=(const Dictionary&);
    Dictionary& operator=(Dictionary&&) noexcept;
    ~Dictionary();

    const Value* find(const std::string& key) const;
    Value* find(const std::string& key);
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // Missing keys read as the absent value.
    const Value& operator[](const std::string& key) const;
    // Replaces the value of an existing key in place, or appends a new entry.
    void set(const std::string& key, Value value);
    bool erase(const std::string& key);

    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const Dictionary& other) const;

private:
    static constexpr std::size_t kIndexFrom = 16;
    std::size_t position(const std::string& key) const;  // size() when missing
    void reindexFrom(std::size_t first);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // key -> position; empty while small
};

// "Any value": what user info, property lists, user defaults and JSON hold. The null state is the
// absent value (nil). Numbers keep whether they are truth values, signed, unsigned or floating, and
// convert to other number types only when Foundation would (see exactly<T>()).
class Value {
public:
    // How deep lists and dictionaries may nest in stored data before a reader or writer refuses it.
    static constexpr std::size_t kMaxNestingDepth = 256;

    enum class Kind { null, boolean, integer, unsignedInteger, floating, text, data, date, array, dictionary, url, object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : storage_(v) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>, int> = 0>
    Value(T v) : storage_(static_cast<std::int64_t>(v)) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>, int> = 0>
    Value(T v) : storage_(static_cast<std::uint64_t>(v)) {}
    Value(float v) : storage_(static_cast<double>(v)) {}
    Value(double v) : storage_(v) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(Data v) : storage_(std::move(v)) {}
    Value(Date v) : storage_(v) {}
    Value(Array v) : storage_(std::move(v)) {}
    Value(Dictionary v) : storage_(std::move(v)) {}
    Value(URL v) : storage_(std::move(v)) {}
    Value(std::shared_ptr<NSObject> v);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    explicit operator bool() const { return !isNull(); }
    bool isNumber() const;  // truth values count as numbers, as they do in Foundation
    bool isBool() const { return kind() == Kind::boolean; }
    bool isString() const { return kind() == Kind::text; }
    bool isData() const { return kind() == Kind::data; }
    bool isDate() const { return kind() == Kind::date; }
    bool isArray() const { return kind() == Kind::array; }
    bool isDictionary() const { return kind() == Kind::dictionary; }
    bool isURL() const { return kind() == Kind::url; }
    bool isObject() const { return kind() == Kind::object; }

    // Typed views: empty when the value is of another kind. They point into the value, so they
    // are refused on temporaries (copy the value first, or use the optional readers below).
    const std::string* string() const& { return std::get_if<std::string>(&storage_); }
    const Data* data() const& { return std::get_if<Data>(&storage_); }
    const Date* date() const& { return std::get_if<Date>(&storage_); }
    const Array* array() const& { return std::get_if<Array>(&storage_); }
    Array* array() & { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const& { return std::get_if<Dictionary>(&storage_); }
    Dictionary* dictionary() & { return std::get_if<Dictionary>(&storage_); }
    const URL* url() const& { return std::get_if<URL>(&storage_); }
    const std::string* string() const&& = delete;
    const Data* data() const&& = delete;
    const Date* date() const&& = delete;
    const Array* array() const&& = delete;
    const Dictionary* dictionary() const&& = delete;
    const URL* url() const&& = delete;

    // Copies out of the value, safe on temporaries.
    std::optional<std::string> stringValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Dictionary> dictionaryValue() const;
    std::optional<Data> dataValue() const;
    std::shared_ptr<NSObject> object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(object()); }

    // Foundation's bridging of a number to T: integers only when the value is integral and in range,
    // truth values only from 0 and 1, floats from any number in range. Non-numbers give nothing.
    template <class T>
    std::optional<T> exactly() const;

    // Lenient readings as the typed user-defaults readers make them (texts are parsed, like
    // -integerValue and -boolValue of a string).
    std::int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // A short readable text: numbers in decimal, texts as they are, containers in property-list style.
    std::string description() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::optional<std::int64_t> asInt64() const;
    std::optional<std::uint64_t> asUInt64() const;
    std::optional<double> asDouble() const;

    using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Data, Date, Array,
                                 Dictionary, URL, std::shared_ptr<NSObject>>;
    Storage storage_;
};

// One key and its value; structured bindings give [key, value].
struct DictionaryEntry {
    std::string first;
    Value second;
    bool operator==(const DictionaryEntry& o) const { return first == o.first && second == o.second; }
};

inline Dictionary::Dictionary() = default;
inline Dictionary::Dictionary(const Dictionary&) = default;
inline Dictionary::Dictionary(Dictionary&&) noexcept = default;
inline Dictionary& Dictionary::operator=(const Dictionary&) = default;
inline Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
inline Dictionary::~Dictionary() = default;
inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline std::vector<Dictionary::Entry>::const_iterator Dictionary::end() const { return entries_.end(); }

template <class T>
std::optional<T> Value::exactly() const {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto b = std::get_if<bool>(&storage_)) return *b;
        auto i = asInt64();
        if (i && (*i == 0 || *i == 1)) return *i == 1;
        return std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
        auto d = asDouble();
        if (!d) return std::nullopt;
        if (std::is_same_v<T, float> && *d == *d && (*d > std::numeric_limits<float>::max() || *d < -std::numeric_limits<float>::max()) &&
            *d != std::numeric_limits<double>::infinity() && *d != -std::numeric_limits<double>::infinity())
            return std::nullopt;
        return static_cast<T>(*d);
    } else if constexpr (std::is_signed_v<T>) {
        auto i = asInt64();
        if (!i || *i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(*i);
    } else {
        auto u = asUInt64();
        if (!u || *u > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(*u);
    }
}

}  // namespace mac
