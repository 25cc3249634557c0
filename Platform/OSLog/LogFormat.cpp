#include "OSLog/LogFormat.h"

#include <cstdio>

namespace mac {

namespace {
std::string formatDouble(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string formatArgument(char conversion, const Value& argument) {
    switch (conversion) {
        case 'd':
        case 'i': return std::to_string(argument.integerValue());
        case 'u': {
            auto unsignedValue = argument.exactly<std::uint64_t>();
            return std::to_string(unsignedValue ? *unsignedValue : static_cast<std::uint64_t>(argument.integerValue()));
        }
        case 'f': return formatDouble(argument.doubleValue());
        default: return argument.isNull() ? "(null)" : argument.description();
    }
}
}  // namespace

std::string LogFormat(std::string_view format, const std::vector<Value>& arguments) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        std::size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (i < format.size() && format[i] == '{') {
            std::size_t close = format.find('}', i);
            i = close == std::string_view::npos ? format.size() : close + 1;
        }
        while (i < format.size() && (format[i] == 'l' || format[i] == 'z')) ++i;
        if (i >= format.size() || std::string_view("@diufs").find(format[i]) == std::string_view::npos) {
            out += format.substr(start, i - start);
            continue;
        }
        char conversion = format[i++];
        if (next < arguments.size())
            out += formatArgument(conversion, arguments[next]);
        else
            out += "(null)";
        ++next;
    }
    return out;
}

}  // namespace mac
