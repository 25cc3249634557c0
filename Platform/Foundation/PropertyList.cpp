#include "Foundation/PropertyList.h"

#include "Foundation/PropertyListBounds.h"

#include <plist/plist.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace mac {

namespace {

constexpr const char* kUIDKey = "CF$UID";

struct Node {
    plist_t p = nullptr;
    ~Node() {
        if (p) plist_free(p);
    }
};

// Containers deeper than Value::kMaxNestingDepth make the whole document unreadable (the bounds
// check has already refused most such documents before libplist read them).
std::optional<Value> fromNode(plist_t node, std::size_t depth) {
    if (!node) return Value();
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps every integer in 64 bits; values above INT64_MAX are negative numbers.
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<int64_t>(u));
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            // By pointer and length: a text may hold NUL characters, which the copying reader asserts on.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return Value(text ? std::string(text, length) : std::string());
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return Value(bytes ? Data(bytes, bytes + length) : Data());
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(Date{sec + usec / 1e6});
        }
        case PLIST_ARRAY: {
            if (depth >= Value::kMaxNestingDepth) return std::nullopt;
            Array a;
            uint32_t n = plist_array_get_size(node);
            a.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = fromNode(plist_array_get_item(node, i), depth + 1);
                if (!item) return std::nullopt;
                a.push_back(std::move(*item));
            }
            return Value(std::move(a));
        }
        case PLIST_DICT: {
            if (depth >= Value::kMaxNestingDepth) return std::nullopt;
            Dictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool complete = true;
            while (complete) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!key) break;
                auto value = fromNode(item, depth + 1);
                if (value)
                    d.set(key, std::move(*value));
                else
                    complete = false;
                free(key);
            }
            free(it);
            if (!complete) return std::nullopt;
            return Value(std::move(d));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(Dictionary{{kUIDKey, static_cast<std::uint64_t>(u)}});
        }
        default: return Value();
    }
}

std::optional<uint64_t> uidOf(const Dictionary& d) {
    if (d.size() != 1) return std::nullopt;
    const Value* uid = d.find(kUIDKey);
    return uid ? uid->exactly<uint64_t>() : std::nullopt;
}

// Nothing deeper than a reader accepts is written.
plist_t toNode(const Value& v, std::size_t depth) {
    if ((v.isArray() || v.isDictionary()) && depth >= Value::kMaxNestingDepth) return nullptr;
    switch (v.kind()) {
        case Value::Kind::boolean: return plist_new_bool(*v.exactly<bool>());
        case Value::Kind::integer: return plist_new_uint(static_cast<uint64_t>(v.integerValue()));
        case Value::Kind::unsignedInteger: return plist_new_uint(*v.exactly<std::uint64_t>());
        case Value::Kind::floating: return plist_new_real(v.doubleValue());
        case Value::Kind::text: return plist_new_string(v.string()->c_str());
        case Value::Kind::data: return plist_new_data(reinterpret_cast<const char*>(v.data()->data()), v.data()->size());
        case Value::Kind::date: {
            // libplist keeps a date as 32-bit seconds from 2001 (1933 to 2069): one outside them
            // cannot be written, rather than written as another.
            double t = v.date()->timeIntervalSinceReferenceDate;
            double sec = std::floor(t);
            if (!(sec >= std::numeric_limits<int32_t>::min() && sec <= std::numeric_limits<int32_t>::max())) return nullptr;
            return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(std::lround((t - sec) * 1e6)));
        }
        case Value::Kind::url: return plist_new_string(v.url()->absoluteString().c_str());
        case Value::Kind::array: {
            plist_t a = plist_new_array();
            for (const auto& item : *v.array()) {
                plist_t child = toNode(item, depth + 1);
                if (!child) {
                    plist_free(a);
                    return nullptr;
                }
                plist_array_append_item(a, child);
            }
            return a;
        }
        case Value::Kind::dictionary: {
            // The one-key form {"CF$UID": n} is how a UID reads back, so it is written as one:
            // keyed archives reference their objects this way.
            if (auto uid = uidOf(*v.dictionary())) return plist_new_uid(*uid);
            plist_t d = plist_new_dict();
            for (const auto& [key, item] : *v.dictionary()) {
                plist_t child = toNode(item, depth + 1);
                if (!child) {
                    plist_free(d);
                    return nullptr;
                }
                plist_dict_set_item(d, key.c_str(), child);
            }
            return d;
        }
        default: return nullptr;
    }
}

}  // namespace

std::optional<Value> PropertyList::parse(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    Node node;
    if (bytes.size() >= 8 && bytes.compare(0, 8, "bplist00") == 0) {
        if (!PropertyListBounds::acceptsBinary(bytes)) return std::nullopt;
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &node.p);
    } else {
        if (!PropertyListBounds::acceptsXML(bytes)) return std::nullopt;
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &node.p);
    }
    if (!node.p) return std::nullopt;
    return fromNode(node.p, 0);
}

std::optional<Value> PropertyList::parse(const Data& bytes) { return parse(std::string(bytes.begin(), bytes.end())); }

std::optional<Data> PropertyList::serialize(const Value& value, Format format) {
    Node node;
    node.p = toNode(value, 0);
    if (!node.p) return std::nullopt;
    char* out = nullptr;
    uint32_t length = 0;
    if (format == Format::binary) {
        plist_to_bin(node.p, &out, &length);
    } else {
        plist_to_xml(node.p, &out, &length);
    }
    if (!out) return std::nullopt;
    Data d(out, out + length);
    free(out);
    return d;
}

std::optional<Value> PropertyList::readFile(const std::string& hostPath) {
    // A file too large to be read as a list is not read at all.
    std::error_code ec;
    auto size = std::filesystem::file_size(hostPath, ec);
    if (ec || size > PropertyListBounds::kMaxBytes) return std::nullopt;
    auto contents = ReadHostFile(hostPath);
    if (!contents) return std::nullopt;
    return parse(*contents);
}

bool PropertyList::writeFile(const Value& value, const std::string& hostPath, Format format) {
    auto bytes = serialize(value, format);
    if (!bytes) return false;
    return WriteHostFileAtomically(hostPath, std::string(bytes->begin(), bytes->end()));
}

std::optional<std::string> ReadHostFile(const std::string& hostPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec)) return std::nullopt;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteHostFileAtomically(const std::string& hostPath, const std::string& contents) {
    std::error_code ec;
    std::filesystem::path target(hostPath);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // A fresh name that nothing lies at yet, created exclusively (readable by its owner only): no link
    // planted beside the target is followed.
    std::string temporary = hostPath + ".tmp.XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < contents.size();) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || !written) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace mac
