#include "ObjC/Value.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ObjC/NSObject.h"

namespace mac {

namespace {
const Value kAbsent;

std::string formatDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    std::ostringstream out;
    out.precision(17);
    out << d;
    std::string s = out.str();
    // Prefer the shortest text that reads back to the same number, as Foundation prints them.
    for (int precision = 1; precision < 17; ++precision) {
        std::ostringstream shorter;
        shorter.precision(precision);
        shorter << d;
        if (std::strtod(shorter.str().c_str(), nullptr) == d) return shorter.str();
    }
    return s;
}

std::string quoteIfNeeded(const std::string& s) {
    bool plain = !s.empty();
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '.' || c == '/' || c >= 0x80)) plain = false;
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

std::size_t Dictionary::position(const std::string& key) const {
    if (!index_.empty()) {
        auto it = index_.find(key);
        return it == index_.end() ? entries_.size() : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return i;
    return entries_.size();
}

// Positions from `first` on moved (or the index is first built): index them again.
void Dictionary::reindexFrom(std::size_t first) {
    if (entries_.size() < kIndexFrom) {
        index_.clear();
        return;
    }
    if (index_.empty()) first = 0;
    for (std::size_t i = first; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

const Value* Dictionary::find(const std::string& key) const {
    std::size_t at = position(key);
    return at < entries_.size() ? &entries_[at].second : nullptr;
}

Value* Dictionary::find(const std::string& key) {
    std::size_t at = position(key);
    return at < entries_.size() ? &entries_[at].second : nullptr;
}

const Value& Dictionary::operator[](const std::string& key) const {
    const Value* v = find(key);
    return v ? *v : kAbsent;
}

void Dictionary::set(const std::string& key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.push_back({key, std::move(value)});
    reindexFrom(entries_.size() - 1);
}

bool Dictionary::erase(const std::string& key) {
    std::size_t at = position(key);
    if (at == entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    index_.erase(key);
    reindexFrom(at);
    return true;
}

bool Dictionary::operator==(const Dictionary& other) const {
    if (size() != other.size()) return false;
    for (const auto& e : entries_) {
        const Value* v = other.find(e.first);
        if (!v || !(*v == e.second)) return false;
    }
    return true;
}

Value::Value(std::shared_ptr<NSObject> v) {
    if (v) storage_ = std::move(v);
}

std::shared_ptr<NSObject> Value::object() const {
    auto p = std::get_if<std::shared_ptr<NSObject>>(&storage_);
    return p ? *p : nullptr;
}

std::optional<std::string> Value::stringValue() const {
    if (auto s = string()) return *s;
    return std::nullopt;
}

std::optional<Array> Value::arrayValue() const {
    if (auto a = array()) return *a;
    return std::nullopt;
}

std::optional<Dictionary> Value::dictionaryValue() const {
    if (auto d = dictionary()) return *d;
    return std::nullopt;
}

std::optional<Data> Value::dataValue() const {
    if (auto d = data()) return *d;
    return std::nullopt;
}

bool Value::isNumber() const {
    switch (kind()) {
        case Kind::boolean:
        case Kind::integer:
        case Kind::unsignedInteger:
        case Kind::floating: return true;
        default: return false;
    }
}

std::optional<std::int64_t> Value::asInt64() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(storage_) ? 1 : 0;
        case Kind::integer: return std::get<std::int64_t>(storage_);
        case Kind::unsignedInteger: {
            auto u = std::get<std::uint64_t>(storage_);
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case Kind::floating: {
            double d = std::get<double>(storage_);
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default: return std::nullopt;
    }
}

std::optional<std::uint64_t> Value::asUInt64() const {
    if (kind() == Kind::unsignedInteger) return std::get<std::uint64_t>(storage_);
    if (kind() == Kind::floating) {
        double d = std::get<double>(storage_);
        if (!(d >= 0 && d < 18446744073709551616.0) || std::trunc(d) != d) return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }
    auto i = asInt64();
    if (!i || *i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
}

std::optional<double> Value::asDouble() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(storage_) ? 1.0 : 0.0;
        case Kind::integer: {
            auto i = std::get<std::int64_t>(storage_);
            double d = static_cast<double>(i);
            // Integers convert to a floating type only when nothing is lost.
            if (d >= 9223372036854775808.0 || static_cast<std::int64_t>(d) != i) return std::nullopt;
            return d;
        }
        case Kind::unsignedInteger: {
            auto u = std::get<std::uint64_t>(storage_);
            double d = static_cast<double>(u);
            if (d >= 18446744073709551616.0 || static_cast<std::uint64_t>(d) != u) return std::nullopt;
            return d;
        }
        case Kind::floating: return std::get<double>(storage_);
        default: return std::nullopt;
    }
}

std::int64_t Value::integerValue() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(storage_) ? 1 : 0;
        case Kind::integer: return std::get<std::int64_t>(storage_);
        case Kind::unsignedInteger: return static_cast<std::int64_t>(std::get<std::uint64_t>(storage_));
        case Kind::floating: {
            double d = std::get<double>(storage_);
            if (std::isnan(d)) return 0;
            if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(d);
        }
        case Kind::text: return std::strtoll(std::get<std::string>(storage_).c_str(), nullptr, 10);
        default: return 0;
    }
}

double Value::doubleValue() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(storage_) ? 1.0 : 0.0;
        case Kind::integer: return static_cast<double>(std::get<std::int64_t>(storage_));
        case Kind::unsignedInteger: return static_cast<double>(std::get<std::uint64_t>(storage_));
        case Kind::floating: return std::get<double>(storage_);
        case Kind::text: return std::strtod(std::get<std::string>(storage_).c_str(), nullptr);
        default: return 0;
    }
}

bool Value::boolValue() const {
    if (kind() == Kind::text) {
        // -[NSString boolValue]: leading Y, y, T, t or a non-zero digit after optional spaces and sign.
        const std::string& s = std::get<std::string>(storage_);
        std::size_t i = s.find_first_not_of(" \t\n");
        if (i == std::string::npos) return false;
        if (s[i] == '+' || s[i] == '-') ++i;
        while (i < s.size() && s[i] == '0') ++i;
        return i < s.size() && (s[i] == 'Y' || s[i] == 'y' || s[i] == 'T' || s[i] == 't' || (s[i] >= '1' && s[i] <= '9'));
    }
    if (kind() == Kind::floating) return std::get<double>(storage_) != 0;
    return integerValue() != 0;
}

std::string Value::description() const {
    switch (kind()) {
        case Kind::null: return "nil";
        case Kind::boolean: return std::get<bool>(storage_) ? "1" : "0";
        case Kind::integer: return std::to_string(std::get<std::int64_t>(storage_));
        case Kind::unsignedInteger: return std::to_string(std::get<std::uint64_t>(storage_));
        case Kind::floating: return formatDouble(std::get<double>(storage_));
        case Kind::text: return std::get<std::string>(storage_);
        case Kind::data: return std::to_string(std::get<Data>(storage_).size()) + " bytes";
        case Kind::date: {
            std::ostringstream out;
            out.precision(17);
            out << "Date(" << std::get<Date>(storage_).timeIntervalSinceReferenceDate << ")";
            return out.str();
        }
        case Kind::array: {
            const auto& a = std::get<Array>(storage_);
            if (a.empty()) return "(\n)";
            std::string out = "(\n";
            for (std::size_t i = 0; i < a.size(); ++i) {
                out += "    " + (a[i].isString() ? quoteIfNeeded(*a[i].string()) : a[i].description());
                out += i + 1 < a.size() ? ",\n" : "\n";
            }
            return out + ")";
        }
        case Kind::dictionary: {
            std::string out = "{\n";
            for (const auto& [k, v] : std::get<Dictionary>(storage_))
                out += "    " + quoteIfNeeded(k) + " = " + (v.isString() ? quoteIfNeeded(*v.string()) : v.description()) + ";\n";
            return out + "}";
        }
        case Kind::url: return std::get<URL>(storage_).absoluteString();
        case Kind::object: return std::get<std::shared_ptr<NSObject>>(storage_)->description();
    }
    return {};
}

bool Value::operator==(const Value& other) const {
    if (isNumber() && other.isNumber()) {
        // Numbers compare by value across their representations, as NSNumber does.
        auto a = asInt64(), b = other.asInt64();
        if (a && b) return *a == *b;
        auto ua = asUInt64(), ub = other.asUInt64();
        if (ua && ub) return *ua == *ub;
        auto da = asDouble(), db = other.asDouble();
        return da && db && *da == *db;
    }
    if (kind() != other.kind()) return false;
    if (kind() == Kind::object) return object() == other.object();
    return storage_ == other.storage_;
}

}  // namespace mac
