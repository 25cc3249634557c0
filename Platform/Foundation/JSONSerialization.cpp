#include "Foundation/JSONSerialization.h"
#include "Foundation/JSONNullWriting.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace mac {

namespace {
using Json = nlohmann::ordered_json;

Value valueFromJson(const Json& json, std::size_t depth, std::size_t maxDepth) {
    const bool expand = depth < maxDepth;
    switch (json.type()) {
        case Json::value_t::boolean: return json.get<bool>();
        case Json::value_t::number_integer: return json.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            // The reader calls every non-negative integer unsigned; only those beyond the signed
            // range stay so, as Foundation's numbers have it.
            auto number = json.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(number);
            return number;
        }
        case Json::value_t::number_float: return json.get<double>();
        case Json::value_t::string: return json.get<std::string>();
        case Json::value_t::array: {
            Array list;
            if (expand)
                for (const auto& element : json) list.push_back(valueFromJson(element, depth + 1, maxDepth));
            return list;
        }
        case Json::value_t::object: {
            Dictionary dictionary;
            if (expand)
                for (const auto& [key, element] : json.items()) dictionary.set(key, valueFromJson(element, depth + 1, maxDepth));
            return dictionary;
        }
        default: return {};
    }
}

std::optional<Json> jsonFromValue(const Value& value, std::size_t depth, bool absentAsNull) {
    if (depth > Value::kMaxNestingDepth) return std::nullopt;
    switch (value.kind()) {
        case Value::Kind::null:
            if (absentAsNull) return Json(nullptr);
            return std::nullopt;
        case Value::Kind::boolean: return Json(*value.exactly<bool>());
        case Value::Kind::integer: return Json(*value.exactly<std::int64_t>());
        case Value::Kind::unsignedInteger: return Json(*value.exactly<std::uint64_t>());
        case Value::Kind::floating: {
            double number = *value.exactly<double>();
            if (!std::isfinite(number)) return std::nullopt;
            return Json(number);
        }
        case Value::Kind::text: return Json(*value.string());
        case Value::Kind::array: {
            Json list = Json::array();
            for (const auto& element : *value.array()) {
                auto json = jsonFromValue(element, depth + 1, absentAsNull);
                if (!json) return std::nullopt;
                list.push_back(std::move(*json));
            }
            return list;
        }
        case Value::Kind::dictionary: {
            Json object = Json::object();
            for (const auto& [key, element] : *value.dictionary()) {
                auto json = jsonFromValue(element, depth + 1, absentAsNull);
                if (!json) return std::nullopt;
                object[key] = std::move(*json);
            }
            return object;
        }
        default: return std::nullopt;
    }
}
}  // namespace

Result<Value> JSONSerialization::jsonObject(const Data& data, std::size_t maxDepth) {
    Json json;
    try {
        json = Json::parse(data.begin(), data.end());
    } catch (const Json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without the tag.
        std::string what = e.what();
        auto tagEnd = what.find("] ");
        return Result<Value>::failure(tagEnd == std::string::npos ? what : what.substr(tagEnd + 2));
    }
    if (!json.is_array() && !json.is_object()) return Result<Value>::failure("the top level is neither a list nor a dictionary");
    return valueFromJson(json, 0, maxDepth);
}

namespace {
std::optional<std::string> line(const Value& object, bool absentAsNull) {
    auto json = jsonFromValue(object, 0, absentAsNull);
    if (!json) return std::nullopt;
    // Invalid UTF-8 in a text is replaced rather than thrown about.
    return json->dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

std::optional<std::string> JSONSerialization::data(const Value& object) { return line(object, false); }

std::optional<std::string> JSONDataWritingAbsentAsNull(const Value& object) { return line(object, true); }

}  // namespace mac
