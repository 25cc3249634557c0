#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ObjC/Value.h"

namespace mac {

// JSON through nlohmann-json, keeping dictionary order and the kind of each number (truth value,
// signed, unsigned, floating).
class JSONSerialization {
public:
    // Larger documents are not read.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

    // As Foundation's reader with no options: only a list or a dictionary at the top counts.
    // Containers nested deeper than `maxDepth` read as empty, so hostile nesting cannot exhaust the
    // stack. Nothing when the bytes are not such a document.
    static std::optional<Value> jsonObject(const Data& data, std::size_t maxDepth = Value::kMaxNestingDepth);
    // One line of JSON. Nothing when the value holds what JSON cannot (bytes, dates, URLs, objects,
    // the absent value inside a container, numbers that are not finite).
    static std::optional<std::string> data(const Value& object);
};

}  // namespace mac
