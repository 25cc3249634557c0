#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSCoder.h"

namespace mac {

// Reads keyed archives written by NSKeyedArchiver (and by macOS), always with secure coding: every
// object must be of an allowed class that supports secure coding. A damaged archive reads as
// nothing and never brings the reader down.
class NSKeyedUnarchiver : public NSCoder {
public:
    // The archive's root object when it is of one of `classes`; the absent value (with the reason
    // in `error`) otherwise.
    static Value unarchivedObject(const std::vector<const ObjCClass*>& classes, const Data& data, std::string* error = nullptr);
    template <class T>
    static std::shared_ptr<T> unarchivedObjectOfClass(const Data& data, std::string* error = nullptr) {
        return unarchivedObject({&T::classObject()}, data, error).template objectAs<T>();
    }

    explicit NSKeyedUnarchiver(const Data& data);

    bool requiresSecureCoding() const override { return true; }
    bool containsValueForKey(const std::string& key) const override;
    std::int64_t decodeInteger(const std::string& key) override;
    std::int64_t decodeInt64(const std::string& key) override;
    bool decodeBool(const std::string& key) override;
    double decodeDouble(const std::string& key) override;
    Value decodeObject(const std::vector<const ObjCClass*>& classes, const std::string& key) override;

private:
    const Value& field(const std::string& key) const;
    std::optional<std::uint64_t> uidOf(const Value& value) const;
    const Value* entry(const Value& value);
    std::optional<Value> number(const std::string& key);
    Value resolve(const Value& reference, const std::vector<const ObjCClass*>& classes);
    Value decodeEntry(std::uint64_t uid, const std::vector<const ObjCClass*>& classes);
    Value decodeContainer(const std::string& className, const Dictionary& fields, const std::vector<const ObjCClass*>& classes);
    Value decodeCodedObject(const ObjCClass& cls, const Dictionary& fields);
    std::optional<std::string> classNameOf(const Dictionary& fields);
    Value fail(const std::string& description);
    bool allowed(const ObjCClass* cls, const std::vector<const ObjCClass*>& classes, const std::string& name);

    Array objects_;
    Dictionary top_;
    std::vector<const Dictionary*> fields_;  // the object being decoded last
    std::map<std::uint64_t, Value> decoded_;
    std::set<std::uint64_t> decoding_;
};

}  // namespace mac
