#include "KZLogFormatter.h"

#include <algorithm>

#include "Foundation/JSONSerialization.h"
#include "Foundation/UnicodeText.h"

namespace kz {

namespace {
const char* const kArrow = "👈";

std::string plainDescription(const mac::Value& value) {
    if (value.isBool()) return *value.exactly<bool>() ? "true" : "false";
    return value.description();
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string nestedDictionary(const mac::Dictionary& dictionary, std::uint8_t level) {
    return level < KZLogMaxLevel ? KZLogDictionaryText(dictionary, static_cast<std::uint8_t>(level + 1)) : "{…}";
}

std::string nestedList(const mac::Array& list, std::uint8_t level) {
    return level < KZLogMaxLevel ? KZLogListText(list, static_cast<std::uint8_t>(level + 1)) : "[…]";
}

std::string dictionaryValueText(const mac::Value& value, std::uint8_t level) {
    if (const auto* text = value.string()) return quoted(*text);
    if (value.isBool()) return plainDescription(value);
    if (const auto* dictionary = value.dictionary()) return nestedDictionary(*dictionary, level);
    if (const auto* list = value.array()) return nestedList(*list, level);
    if (const auto* data = value.data()) return KZLogDataText(*data);
    return value.description();  // the absent value describes itself as "nil"
}

std::string listElementText(const mac::Value& value, std::uint8_t level) {
    if (const auto* dictionary = value.dictionary()) return nestedDictionary(*dictionary, level);
    if (const auto* list = value.array()) return nestedList(*list, level);
    if (value.isBool()) return plainDescription(value);
    if (const auto* data = value.data()) return KZLogDataText(*data);
    return value.description();
}

// Closes a dictionary or list text: drops the comma after the last element and adds the indented
// closing bracket.
std::string closed(std::string text, const std::string& indent, const char* bracket) {
    if (auto comma = text.rfind(','); comma != std::string::npos) text.erase(comma, 1);
    return text + indent + bracket;
}

std::string oneLine(std::string text) {
    std::erase(text, '\t');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string dataFrame(const std::string& text) { return "DATA:【 " + text + " 】"; }
}  // namespace

std::string KZLogDictionaryText(const mac::Dictionary& dictionary, std::uint8_t level) {
    const std::string indent(level, '\t');
    std::string text = "{\n";
    for (const auto& [key, value] : dictionary) {
        std::string keyText = key.empty() ? key : quoted(key);
        text += indent + "\t" + keyText + ": " + dictionaryValueText(value, level) + ",\n";
    }
    return closed(std::move(text), indent, "}");
}

std::string KZLogListText(const mac::Array& list, std::uint8_t level) {
    const std::string indent(level, '\t');
    std::string text = "[\n";
    for (const auto& element : list) text += indent + "\t" + listElementText(element, level) + ",\n";
    return closed(std::move(text), indent, "]");
}

std::string KZLogDataText(const mac::Data& data) {
    // Containers deeper than the formatters ever expand are read as empty.
    if (auto value = mac::JSONSerialization::jsonObject(data, {.maxDepth = KZLogMaxLevel + 2})) {
        const mac::Array* list = value->array();
        return dataFrame(oneLine(list ? KZLogListText(*list, 0) : KZLogDictionaryText(*value->dictionary(), 0)));
    }
    std::string text(data.begin(), data.end());
    if (mac::IsValidUTF8(text)) return dataFrame(text);
    return mac::Value(data).description();
}

std::string KZLogValueText(const mac::Value& value) {
    if (const auto* dictionary = value.dictionary()) return KZLogDictionaryText(*dictionary, 0);
    if (const auto* list = value.array()) return KZLogListText(*list, 0);
    if (const auto* data = value.data()) return KZLogDataText(*data);
    return plainDescription(value);
}

std::string KZLogMessage(const std::vector<mac::Value>& items) {
    std::string message;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) message += std::string(kArrow) + "\n";
        message += KZLogValueText(items[i]);
    }
    if (items.size() >= 2) message += kArrow;
    return message;
}

}  // namespace kz
