#include "Foundation/PropertyList.h"

#include "Foundation/UnicodeText.h"

#include <plist/plist.h>
#include <unistd.h>

#include <atomic>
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

Value fromNode(plist_t node, int depth) {
    if (!node || depth > 512) return {};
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
            Array a;
            uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) a.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
            return Value(std::move(a));
        }
        case PLIST_DICT: {
            Dictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!key) break;
                d.set(key, fromNode(item, depth + 1));
                free(key);
            }
            free(it);
            return Value(std::move(d));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(Dictionary{{kUIDKey, static_cast<std::uint64_t>(u)}});
        }
        default: return {};
    }
}

std::optional<uint64_t> uidOf(const Dictionary& d) {
    if (d.size() != 1) return std::nullopt;
    const Value* uid = d.find(kUIDKey);
    return uid ? uid->exactly<uint64_t>() : std::nullopt;
}

plist_t toNode(const Value& v, int depth) {
    if (depth > 512) return nullptr;
    switch (v.kind()) {
        case Value::Kind::boolean: return plist_new_bool(*v.exactly<bool>());
        case Value::Kind::integer: return plist_new_uint(static_cast<uint64_t>(v.integerValue()));
        case Value::Kind::unsignedInteger: return plist_new_uint(*v.exactly<std::uint64_t>());
        case Value::Kind::floating: return plist_new_real(v.doubleValue());
        case Value::Kind::text: return plist_new_string(v.string()->c_str());
        case Value::Kind::data: return plist_new_data(reinterpret_cast<const char*>(v.data()->data()), v.data()->size());
        case Value::Kind::date: {
            double t = v.date()->timeIntervalSinceReferenceDate;
            double sec = std::floor(t);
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

std::uint64_t bigEndian(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether a binary property list holds a text with a NUL character, or is too broken to walk.
// libplist keeps such a text as a dictionary key and then aborts reading it back.
bool binaryHasNulTextOrIsBroken(const std::string& bytes) {
    constexpr std::size_t headerSize = 8, trailerSize = 32;
    if (bytes.size() < headerSize + trailerSize) return true;
    std::size_t trailer = bytes.size() - trailerSize;
    std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    std::uint64_t count = bigEndian(bytes, trailer + 8, 8);
    std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > trailer || count > (trailer - table) / offsetSize) return true;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t at = bigEndian(bytes, table + i * offsetSize, offsetSize);
        if (at < headerSize || at >= table) return true;
        unsigned marker = static_cast<unsigned char>(bytes[at]);
        unsigned type = marker >> 4;
        if (type != 0x5 && type != 0x6) continue;  // only texts: ASCII and UTF-16
        std::uint64_t length = marker & 0xF, start = at + 1;
        if (length == 0xF) {
            if (start >= table) return true;
            unsigned lengthMarker = static_cast<unsigned char>(bytes[start]);
            std::size_t lengthSize = std::size_t{1} << (lengthMarker & 0x3);
            if (lengthMarker >> 4 != 0x1 || start + 1 + lengthSize > table) return true;
            length = bigEndian(bytes, start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        std::uint64_t unit = type == 0x6 ? 2 : 1;
        if (length > (table - start) / unit) return true;
        for (std::uint64_t k = 0; k < length; ++k) {
            bool nul = unit == 1 ? bytes[start + k] == '\0' : bytes[start + 2 * k] == '\0' && bytes[start + 2 * k + 1] == '\0';
            if (nul) return true;
        }
    }
    return false;
}

// "&#0;", "&#x00;" and the like.
bool hasNulReference(const std::string& text) {
    for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
        std::size_t i = at + 2;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) ++i;
        std::size_t zeros = i;
        while (i < text.size() && text[i] == '0') ++i;
        if (i > zeros && i < text.size() && text[i] == ';') return true;
    }
    return false;
}

}  // namespace

std::optional<Value> PropertyList::parse(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    Node node;
    if (bytes.size() >= 8 && bytes.compare(0, 8, "bplist00") == 0) {
        if (binaryHasNulTextOrIsBroken(bytes)) return std::nullopt;
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &node.p);
    } else {
        // Only well-formed UTF-8 without NUL characters, raw or as a reference, as XML demands:
        // libplist keeps such keys and then aborts reading them back.
        if (!IsValidUTF8(bytes) || bytes.find('\0') != std::string::npos || hasNulReference(bytes))
            return std::nullopt;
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
    static std::atomic<unsigned> counter{0};
    std::string temporary = hostPath + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace mac
