// The bounds the property-list reader puts on any document before libplist reads it: whatever they
// let through must read without exhausting anything, and read as a value within the same bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListBounds.h"
#include "FuzzTarget.h"

namespace {

// How deep containers nest and how many values there are, without recursion.
void measure(const mac::Value& top, std::size_t& deepest, std::size_t& count) {
    std::vector<std::pair<const mac::Value*, std::size_t>> open{{&top, 0}};
    while (!open.empty()) {
        auto [value, depth] = open.back();
        open.pop_back();
        ++count;
        bool container = value->isArray() || value->isDictionary();
        if (container) deepest = std::max(deepest, depth + 1);
        if (const mac::Array* list = value->array())
            for (const auto& item : *list) open.push_back({&item, depth + 1});
        if (const mac::Dictionary* dictionary = value->dictionary())
            for (const auto& entry : *dictionary) open.push_back({&entry.second, depth + 1});
    }
}

}  // namespace

ZORVO_FUZZ_TARGET(PropertyListBounds) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bool binary = bytes.compare(0, 8, "bplist00") == 0;
    bool accepted = binary ? mac::PropertyListBounds::acceptsBinary(bytes) : mac::PropertyListBounds::acceptsXML(bytes);
    auto value = mac::PropertyList::parse(bytes);
    // The reader never reads what the bounds refuse.
    if (value && !accepted) std::abort();
    if (!value) return 0;
    std::size_t deepest = 0, count = 0;
    measure(*value, deepest, count);
    if (deepest > mac::Value::kMaxNestingDepth || count > mac::PropertyListBounds::kMaxObjects) std::abort();
    return 0;
}
