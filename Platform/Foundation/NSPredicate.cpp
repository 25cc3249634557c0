#include "Foundation/NSPredicate.h"

#include <sstream>

#include "Foundation/NSRegularExpression.h"
#include "Foundation/UnicodeText.h"

namespace mac {

MAC_OBJECT_IMPL(NSPredicate, NSObject)

std::shared_ptr<NSPredicate> NSPredicate::make(const std::string& format, const std::vector<Value>& arguments) {
    std::istringstream words(format);
    std::string self, matches, placeholder, rest;
    words >> self >> matches >> placeholder >> rest;
    if (UppercaseString(self) != "SELF" || UppercaseString(matches) != "MATCHES" || placeholder != "%@" || !rest.empty())
        return nullptr;
    if (arguments.size() != 1 || !arguments[0].isString()) return nullptr;
    return alloc<NSPredicate>(*arguments[0].string());
}

bool NSPredicate::evaluate(const Value& object) const {
    const std::string* text = object.string();
    if (!text) return false;
    auto expression = NSRegularExpression::make(pattern_);
    return expression && expression->matchesEntireString(*text);
}

}  // namespace mac
