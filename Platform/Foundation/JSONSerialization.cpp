#include "Foundation/JSONSerialization.h"
#include "Foundation/JSONNullWriting.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace mac {

namespace {
using Json = nlohmann::ordered_json;

// "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without the tag.
std::string withoutTag(const std::exception& e) {
    std::string what = e.what();
    auto tagEnd = what.find("] ");
    return tagEnd == std::string::npos ? what : what.substr(tagEnd + 2);
}

// Builds values straight from the parser's events, with a stack of its own rather than recursion:
// a document nested a million deep costs neither stack nor a second tree. A container at depth d
// (the top at 0) gets its contents only while d < maxDepth; deeper ones stay empty.
class ValueBuilder : public nlohmann::json_sax<Json> {
public:
    ValueBuilder(std::size_t maxDepth, std::size_t maxValues) : maxDepth_(maxDepth), maxValues_(maxValues) {}

    std::optional<Value> result() { return std::move(result_); }

    bool null() override { return add(Value()); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(static_cast<std::int64_t>(v)); }
    // The reader calls every non-negative integer unsigned; only those beyond the signed range stay
    // so, as Foundation's numbers have it.
    bool number_unsigned(number_unsigned_t v) override {
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return add(static_cast<std::int64_t>(v));
        return add(static_cast<std::uint64_t>(v));
    }
    bool number_float(number_float_t v, const string_t&) override { return add(static_cast<double>(v)); }
    bool string(string_t& v) override { return add(std::move(v)); }
    bool binary(binary_t&) override { return true; }  // JSON text has no binary values
    bool start_object(std::size_t) override { return open(Dictionary()); }
    bool key(string_t& v) override {
        if (skipping_ == 0) open_.back().key = std::move(v);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error_ = withoutTag(e);
        return false;
    }
    const std::string& error() const { return error_; }

private:
    struct Open {
        Value container;
        std::string key;  // of the next value, in a dictionary
    };

    bool add(Value value) {
        if (skipping_ > 0) return true;
        if (++values_ > maxValues_) {
            error_ = "more than " + std::to_string(maxValues_) + " values";
            return false;
        }
        if (open_.empty()) {
            result_ = std::move(value);
        } else if (Array* list = open_.back().container.array()) {
            list->push_back(std::move(value));
        } else {
            open_.back().container.dictionary()->set(open_.back().key, std::move(value));
        }
        return true;
    }
    bool open(Value container) {
        if (skipping_ > 0 || open_.size() >= maxDepth_) {
            if (skipping_ == 0) add(std::move(container));
            ++skipping_;
            return true;
        }
        open_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        Value done = std::move(open_.back().container);
        open_.pop_back();
        return add(std::move(done));
    }

    std::size_t maxDepth_;
    std::size_t maxValues_;
    std::size_t values_ = 0;  // built so far
    std::vector<Open> open_;
    std::size_t skipping_ = 0;  // containers entered below the depth limit
    std::optional<Value> result_;
    std::string error_;
};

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

Result<Value> JSONSerialization::jsonObject(const Data& data, const JSONReadingLimits& limits) {
    if (data.size() > limits.maxBytes) return Result<Value>::failure("larger than " + std::to_string(limits.maxBytes >> 20) + " MiB");
    ValueBuilder builder(limits.maxDepth, limits.maxValues);
    try {
        if (!Json::sax_parse(data.begin(), data.end(), &builder)) return Result<Value>::failure(builder.error());
    } catch (const Json::exception& e) {
        return Result<Value>::failure(withoutTag(e));
    }
    auto value = builder.result();
    if (!value || (!value->isArray() && !value->isDictionary()))
        return Result<Value>::failure("the top level is neither a list nor a dictionary");
    return std::move(*value);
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
