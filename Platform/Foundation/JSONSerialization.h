#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ObjC/Result.h"
#include "ObjC/Value.h"

namespace mac {

// What one read may cost: larger documents are not read, and a document of more values (each
// element, entry and container counts) is refused as soon as the reader reaches the one too many, so
// that a small document cannot make a large tree. Containers nested deeper than `maxDepth` read as
// empty and cost nothing, so hostile nesting cannot exhaust the stack.
struct JSONReadingLimits {
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
    static constexpr std::size_t kMaxValues = std::size_t{1} << 18;
    std::size_t maxBytes = kMaxBytes;
    std::size_t maxValues = kMaxValues;
    std::size_t maxDepth = Value::kMaxNestingDepth;
};

// JSON through nlohmann-json, keeping dictionary order and the kind of each number (truth value,
// signed, unsigned only beyond the signed range, floating). Null reads as the absent value; a key
// holding null is still present.
class JSONSerialization {
public:
    static constexpr std::size_t kMaxBytes = JSONReadingLimits::kMaxBytes;
    static constexpr std::size_t kMaxValues = JSONReadingLimits::kMaxValues;

    // As Foundation's reader with no options: only a list or a dictionary at the top counts. Bytes
    // that are not such a document give the reason (bad syntax, broken UTF-8, another kind of value
    // at the top, a limit passed).
    static Result<Value> jsonObject(const Data& data, const JSONReadingLimits& limits = {});
    // One line of JSON. Nothing when the value holds what JSON cannot (bytes, dates, URLs, objects,
    // the absent value inside a container, numbers that are not finite).
    static std::optional<std::string> data(const Value& object);
};

}  // namespace mac
