#include "ObjC/ObjCClass.h"

#include <atomic>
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
// Counts changes of any class's method table: what a class resolved before a change is looked up again.
std::atomic<std::uint64_t> methodTablesGeneration{1};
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
    methods_[selector] = imp ? std::make_shared<const IMP>(std::move(imp)) : nullptr;
    ++methodTablesGeneration;
    return *this;
}

std::shared_ptr<const IMP> ObjCClass::implementation(const SEL& selector) const {
    std::lock_guard lock(mutex_);
    std::uint64_t generation = methodTablesGeneration.load();
    if (resolvedGeneration_ != generation) {
        resolved_.clear();
        resolvedGeneration_ = generation;
    }
    if (auto it = resolved_.find(selector); it != resolved_.end()) return it->second;
    std::shared_ptr<const IMP> found;
    for (const ObjCClass* c = this; c; c = c->superclass_) {
        std::lock_guard chain(c->mutex_);
        if (auto it = c->methods_.find(selector); it != c->methods_.end()) {
            found = it->second;
            break;
        }
    }
    resolved_.emplace(selector, found);
    return found;
}

IMP ObjCClass::methodFor(const SEL& selector) const {
    auto imp = implementation(selector);
    return imp ? *imp : IMP();
}

bool ObjCClass::exchangeImplementations(const SEL& a, const SEL& b) {
    auto ia = implementation(a), ib = implementation(b);
    if (!ia || !ib) return false;
    std::lock_guard lock(mutex_);
    methods_[a] = std::move(ib);
    methods_[b] = std::move(ia);
    ++methodTablesGeneration;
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
