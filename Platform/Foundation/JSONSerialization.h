#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ObjC/Result.h"
#include "ObjC/Value.h"

namespace mac {

// JSON through nlohmann-json, keeping dictionary order and the kind of each number (truth value,
// signed, unsigned only beyond the signed range, floating). Null reads as the absent value; a key
// holding null is still present.
class JSONSerialization {
public:
    // Larger documents are not read.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

    // As Foundation's reader with no options: only a list or a dictionary at the top counts.
    // Containers nested deeper than `maxDepth` read as empty, so hostile nesting cannot exhaust the
    // stack. Bytes that are not such a document give the reason (bad syntax, broken UTF-8, another
    // kind of value at the top).
    static Result<Value> jsonObject(const Data& data, std::size_t maxDepth = Value::kMaxNestingDepth);
    // One line of JSON. Nothing when the value holds what JSON cannot (bytes, dates, URLs, objects,
    // the absent value inside a container, numbers that are not finite).
    static std::optional<std::string> data(const Value& object);
};

}  // namespace mac
