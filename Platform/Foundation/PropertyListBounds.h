#pragma once

#include <cstddef>
#include <string>

namespace mac {

// What the property-list reader accepts before libplist sees a document, so that a few hostile bytes
// can exhaust neither the stack (libplist builds and frees its trees recursively), nor memory, nor
// time: the document's size, how deep its containers nest (Value::kMaxNestingDepth), and how many
// objects it expands to. A binary list's shared references can make a few hundred bytes stand for
// billions of objects, so they are counted as libplist expands them, once per reference.
class PropertyListBounds {
public:
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
    static constexpr std::size_t kMaxObjects = std::size_t{1} << 20;

    // A binary list ("bplist00"): within the bounds, and whole: every offset and reference inside the
    // file, no reference cycle, text keys only, no text holding a NUL character (libplist keeps such
    // a key and then aborts reading it back), and texts that are what their kind says: ASCII texts of
    // seven-bit characters, UTF-16 texts without lone surrogates (either would read as text that is
    // not UTF-8, and a key written back from it would not be the key that was read).
    static bool acceptsBinary(const std::string& bytes);
    // An XML list: within the bounds (elements nested and counted), well-formed UTF-8 without NUL
    // characters, raw or as a character reference, as XML demands and libplist needs.
    static bool acceptsXML(const std::string& text);
};

}  // namespace mac
