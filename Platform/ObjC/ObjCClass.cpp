#include "ObjC/ObjCClass.h"

#include <unordered_map>

namespace mac {

namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// Every record ever made, never freed (code holds references to them), and the newest per name.
std::vector<std::unique_ptr<ObjCClass>>& records() {
    static std::vector<std::unique_ptr<ObjCClass>> all;
    return all;
}
std::unordered_map<std::string, ObjCClass*>& registry() {
    static std::unordered_map<std::string, ObjCClass*> byName;
    return byName;
}
}  // namespace

ObjCClass::ObjCClass(std::string name, ObjCClass* superclass) : name_(std::move(name)), superclass_(superclass) {}

bool ObjCClass::isSubclassOf(const ObjCClass* other) const {
    for (const ObjCClass* c = this; c; c = c->superclass_)
        if (c == other) return true;
    return false;
}

const ObjCClass::Ivar* ObjCClass::findIvar(const std::string& name) const {
    for (const ObjCClass* c = this; c; c = c->superclass_)
        for (const auto& ivar : c->ivars_)
            if (ivar.name == name) return &ivar;
    return nullptr;
}

ObjCClass& ObjCClass::addIvar(Ivar ivar) {
    ivars_.push_back(std::move(ivar));
    return *this;
}

ObjCClass& ObjCClass::addMethod(const SEL& selector, IMP imp) {
    std::lock_guard lock(mutex_);
    methods_[selector] = std::move(imp);
    return *this;
}

IMP ObjCClass::methodFor(const SEL& selector) const {
    for (const ObjCClass* c = this; c; c = c->superclass_) {
        std::lock_guard lock(c->mutex_);
        auto it = c->methods_.find(selector);
        if (it != c->methods_.end()) return it->second;
    }
    return {};
}

bool ObjCClass::exchangeImplementations(const SEL& a, const SEL& b) {
    IMP ia = methodFor(a), ib = methodFor(b);
    if (!ia || !ib) return false;
    std::lock_guard lock(mutex_);
    methods_[a] = std::move(ib);
    methods_[b] = std::move(ia);
    return true;
}

ObjCClass* ObjCClass::named(const std::string& name) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

ObjCClass& registerClass(const std::string& name, ObjCClass* superclass, const std::function<void(ObjCClass&)>& setUp) {
    auto record = std::make_unique<ObjCClass>(name, superclass);
    if (setUp) setUp(*record);
    std::lock_guard lock(registryMutex());
    ObjCClass& made = *records().emplace_back(std::move(record));
    registry()[name] = &made;
    return made;
}

}  // namespace mac
