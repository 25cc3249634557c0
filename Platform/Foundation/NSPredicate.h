#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

// A predicate from a format text. The one form understood is the whole-text regular-expression
// test "SELF MATCHES %@" (keywords in any case) with the pattern as its argument: the ICU pattern
// must match the entire text, as if it were anchored at both ends.
class NSPredicate : public NSObject {
    MAC_OBJECT(NSPredicate)
public:
    // Empty for a format of another form or an argument that is not a text.
    static std::shared_ptr<NSPredicate> make(const std::string& format, const std::vector<Value>& arguments);

    // False for an object that is not a text and for a pattern ICU cannot compile (macOS raises an
    // exception there).
    bool evaluate(const Value& object) const;

private:
    explicit NSPredicate(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern_;
};

}  // namespace mac
