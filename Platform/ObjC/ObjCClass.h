#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjC/Value.h"

namespace mac {

class NSObject;

using SEL = std::string;
// A method implementation: the receiver and one argument (the absent value when there is none).
using IMP = std::function<Value(NSObject& self, const Value& argument)>;

// The runtime record of one class: its name, superclass, instance variables in declaration order,
// and a method table that can be changed at run time (method exchange).
class ObjCClass {
public:
    struct Ivar {
        std::string name;
        std::function<Value(const NSObject&)> get;
        std::function<void(NSObject&, const Value&)> set;  // empty when the variable cannot be set by key
    };

    ObjCClass(std::string name, ObjCClass* superclass);

    const std::string& name() const { return name_; }
    ObjCClass* superclass() const { return superclass_; }
    bool isSubclassOf(const ObjCClass* other) const;

    // Instance variables this class declares itself (not its superclasses'), in declaration order.
    const std::vector<Ivar>& ivars() const { return ivars_; }
    const Ivar* findIvar(const std::string& name) const;  // searches up the chain
    ObjCClass& addIvar(Ivar ivar);

    ObjCClass& addMethod(const SEL& selector, IMP imp);
    // The implementation the chain answers the selector with; null when no class of the chain
    // implements it. Looked up once and kept until a method table changes (any class's: an exchange
    // in a superclass reaches its subclasses), so a dispatch is one lookup in the class itself.
    std::shared_ptr<const IMP> implementation(const SEL& selector) const;
    // The same as a function; empty when no class of the chain implements the selector.
    IMP methodFor(const SEL& selector) const;
    bool respondsTo(const SEL& selector) const { return implementation(selector) != nullptr; }
    // Swaps the implementations of two selectors in this class's own table, copying inherited
    // implementations down first, as method_exchangeImplementations does on a class's methods.
    bool exchangeImplementations(const SEL& a, const SEL& b);

    static ObjCClass* named(const std::string& name);

private:
    std::string name_;
    ObjCClass* superclass_;
    std::vector<Ivar> ivars_;
    std::map<SEL, std::shared_ptr<const IMP>> methods_;
    // What the chain answered, as of a generation of the method tables.
    mutable std::unordered_map<SEL, std::shared_ptr<const IMP>> resolved_;
    mutable std::uint64_t resolvedGeneration_ = 0;
    mutable std::recursive_mutex mutex_;
};

// Builds a class record once, on first use. `setUp` declares ivars and methods.
ObjCClass& registerClass(const std::string& name, ObjCClass* superclass, const std::function<void(ObjCClass&)>& setUp);

}  // namespace mac

// Defines the runtime record of a class declared with MAC_OBJECT: `Super` is its C++ base, and the
// optional set-up function declares its ivars and methods.
#define MAC_OBJECT_IMPL(Name, Super, ...)                                                                       \
    ::mac::ObjCClass& Name::classObject() {                                                                     \
        static ::mac::ObjCClass& record = ::mac::registerClass(#Name, &Super::classObject(), {__VA_ARGS__});    \
        return record;                                                                                          \
    }
