#include "Foundation/PropertyListBounds.h"

#include <cstdint>
#include <vector>

#include "Foundation/UnicodeText.h"
#include "ObjC/Value.h"

namespace mac {

namespace {

constexpr std::size_t kHeaderSize = 8, kTrailerSize = 32;

std::uint64_t bigEndian(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// One object of a binary list as far as the bounds care: a text or not, and its references.
struct BinaryObject {
    bool isText = false;
    bool isContainer = false;
    std::size_t refsAt = 0;      // where its references start
    std::uint64_t refCount = 0;  // a dictionary's keys come first, then as many values
    std::uint64_t keyCount = 0;
};

class BinaryReader {
public:
    explicit BinaryReader(const std::string& bytes) : bytes_(bytes) {}

    bool accepts() {
        if (bytes_.size() < kHeaderSize + kTrailerSize) return false;
        std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        std::uint64_t count = bigEndian(bytes_, trailer + 8, 8);
        std::uint64_t top = bigEndian(bytes_, trailer + 16, 8);
        table_ = bigEndian(bytes_, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || table_ > trailer || table_ < kHeaderSize ||
            count > (trailer - table_) / offsetSize_ || count > PropertyListBounds::kMaxObjects || top >= count)
            return false;
        objects_.resize(count);
        for (std::uint64_t i = 0; i < count; ++i)
            if (!readObject(bigEndian(bytes_, table_ + i * offsetSize_, offsetSize_), objects_[i])) return false;
        return walkFrom(top);
    }

private:
    // A length in the marker's low four bits, or, when they are all set, in the integer after it.
    bool readLength(std::size_t& at, std::uint64_t& length) const {
        length = static_cast<unsigned char>(bytes_[at]) & 0xF;
        ++at;
        if (length != 0xF) return true;
        if (at >= table_) return false;
        unsigned marker = static_cast<unsigned char>(bytes_[at]);
        std::size_t size = std::size_t{1} << (marker & 0x3);
        if (marker >> 4 != 0x1 || at + 1 + size > table_) return false;
        length = bigEndian(bytes_, at + 1, size);
        at += 1 + size;
        return true;
    }

    bool readObject(std::uint64_t offset, BinaryObject& object) const {
        if (offset < kHeaderSize || offset >= table_) return false;
        std::size_t at = static_cast<std::size_t>(offset);
        unsigned type = static_cast<unsigned char>(bytes_[at]) >> 4;
        std::uint64_t length = 0;
        switch (type) {
            case 0x5:    // ASCII text
            case 0x6: {  // UTF-16 text
                if (!readLength(at, length)) return false;
                std::uint64_t unit = type == 0x6 ? 2 : 1;
                if (length > (table_ - at) / unit) return false;
                object.isText = true;
                return unit == 1 ? asciiText(at, length) : utf16Text(at, length);
            }
            case 0xA:  // array
            case 0xC:  // set
            case 0xD:  // dictionary
                if (!readLength(at, length)) return false;
                object.isContainer = true;
                object.keyCount = type == 0xD ? length : 0;
                object.refCount = type == 0xD ? 2 * length : length;
                if (length > table_ || object.refCount > (table_ - at) / refSize_) return false;
                object.refsAt = at;
                return true;
            default: return true;  // numbers, dates, data, UIDs: libplist checks their extent itself
        }
    }

    // Seven-bit characters, as the kind says: a byte above them would read as text that is not UTF-8,
    // which no writer can put back as it was.
    bool asciiText(std::size_t at, std::uint64_t length) const {
        for (std::uint64_t k = 0; k < length; ++k) {
            unsigned char c = static_cast<unsigned char>(bytes_[at + k]);
            if (c == 0 || c > 0x7F) return false;
        }
        return true;
    }
    // UTF-16 units, big-endian, each surrogate in a pair: a lone one has no UTF-8 form.
    bool utf16Text(std::size_t at, std::uint64_t length) const {
        for (std::uint64_t k = 0; k < length; ++k) {
            std::uint64_t unit = bigEndian(bytes_, at + 2 * k, 2);
            if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint64_t next = ++k < length ? bigEndian(bytes_, at + 2 * k, 2) : 0;
                if (next < 0xDC00 || next > 0xDFFF) return false;
            }
        }
        return true;
    }

    std::uint64_t reference(const BinaryObject& object, std::uint64_t i) const {
        return bigEndian(bytes_, object.refsAt + static_cast<std::size_t>(i) * refSize_, refSize_);
    }

    // Depth first without recursion, each object once: how many objects it expands to (every
    // reference expanded, as libplist reads them) and how deep its containers nest.
    bool walkFrom(std::uint64_t top) {
        enum : std::uint8_t { unseen, open, done };
        std::vector<std::uint8_t> state(objects_.size(), unseen);
        std::vector<std::uint64_t> expanded(objects_.size(), 1);
        std::vector<std::uint32_t> depth(objects_.size(), 0);
        struct Frame {
            std::uint64_t object;
            std::uint64_t next = 0;
        };
        std::vector<Frame> path;
        auto enter = [&](std::uint64_t object) {
            if (!objects_[object].isContainer) {
                state[object] = done;
                return true;
            }
            if (path.size() >= Value::kMaxNestingDepth) return false;
            state[object] = open;
            path.push_back({object});
            return true;
        };
        if (!enter(top)) return false;
        while (!path.empty()) {
            Frame& frame = path.back();
            const BinaryObject& object = objects_[frame.object];
            if (frame.next < object.refCount) {
                bool isKey = frame.next < object.keyCount;
                std::uint64_t child = reference(object, frame.next++);
                if (child >= objects_.size() || (isKey && !objects_[child].isText) || state[child] == open) return false;
                if (state[child] == unseen && !enter(child)) return false;
                continue;
            }
            std::uint64_t total = 1;
            std::uint32_t deepest = 0;
            for (std::uint64_t i = 0; i < object.refCount; ++i) {
                std::uint64_t child = reference(object, i);
                total += expanded[child];
                if (total > PropertyListBounds::kMaxObjects) return false;
                deepest = std::max(deepest, depth[child]);
            }
            expanded[frame.object] = total;
            depth[frame.object] = deepest + 1;
            state[frame.object] = done;
            path.pop_back();
        }
        return true;
    }

    const std::string& bytes_;
    std::size_t offsetSize_ = 0, refSize_ = 0;
    std::uint64_t table_ = 0;
    std::vector<BinaryObject> objects_;
};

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

// Elements nested and counted, tag by tag: comments, CDATA sections, declarations and processing
// instructions nest nothing; an open tag ends at the first '>' outside quotes.
bool xmlElementsWithinBounds(const std::string& text) {
    // The plist element and a leaf element around the nested containers.
    constexpr std::size_t kMaxElementDepth = Value::kMaxNestingDepth + 2;
    std::size_t depth = 0, elements = 0;
    auto skipPast = [&](std::size_t from, const char* end) {
        std::size_t found = text.find(end, from);
        return found == std::string::npos ? std::string::npos : found + std::char_traits<char>::length(end);
    };
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        if (text.compare(at, 4, "<!--") == 0) {
            at = skipPast(at + 4, "-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            at = skipPast(at + 9, "]]>");
        } else if (text.compare(at, 2, "<?") == 0) {
            at = skipPast(at + 2, "?>");
        } else if (text.compare(at, 2, "<!") == 0) {
            at = skipPast(at + 2, ">");
        } else if (text.compare(at, 2, "</") == 0) {
            if (depth > 0) --depth;
            at = skipPast(at + 2, ">");
        } else {
            char quote = 0;
            std::size_t i = at + 1;
            for (; i < text.size() && (quote || text[i] != '>'); ++i) {
                if (quote)
                    quote = text[i] == quote ? 0 : quote;
                else if (text[i] == '"' || text[i] == '\'')
                    quote = text[i];
            }
            if (i == text.size()) return true;  // unterminated: libplist refuses it
            if (++elements > PropertyListBounds::kMaxObjects) return false;
            if (text[i - 1] != '/' && ++depth > kMaxElementDepth) return false;
            at = i + 1;
        }
        if (at == std::string::npos) return true;
    }
    return true;
}

}  // namespace

bool PropertyListBounds::acceptsBinary(const std::string& bytes) {
    return bytes.size() <= kMaxBytes && BinaryReader(bytes).accepts();
}

bool PropertyListBounds::acceptsXML(const std::string& text) {
    return text.size() <= kMaxBytes && IsValidUTF8(text) && text.find('\0') == std::string::npos && !hasNulReference(text) &&
           xmlElementsWithinBounds(text);
}

}  // namespace mac
