#include "Sim/SecurityScope.h"

#include "Sim/Machine.h"

namespace mac::sim {

SecurityScope& SecurityScope::shared() {
    static SecurityScope* scope = new SecurityScope();
    return *scope;
}

SecurityScope::SecurityScope() { Machine::shared().addResetHandler([this] { reset(); }); }

void SecurityScope::reset() {
    std::lock_guard lock(mutex_);
    granted_.clear();
    refused_.clear();
    accessing_.clear();
}

void SecurityScope::grant(const std::string& path) {
    std::lock_guard lock(mutex_);
    granted_.insert(Machine::normalPath(path));
}

bool SecurityScope::isGranted(const std::string& path) const {
    std::string normal = Machine::normalPath(path);
    std::lock_guard lock(mutex_);
    return granted_.count(normal) && !refused_.count(normal);
}

void SecurityScope::refuse(const std::string& path) {
    std::string normal = Machine::normalPath(path);
    std::lock_guard lock(mutex_);
    refused_.insert(normal);
    accessing_.erase(normal);
}

bool SecurityScope::startAccessing(const std::string& path) {
    std::string normal = Machine::normalPath(path);
    std::lock_guard lock(mutex_);
    if (!granted_.count(normal) || refused_.count(normal)) return false;
    ++accessing_[normal];
    return true;
}

void SecurityScope::stopAccessing(const std::string& path) {
    std::string normal = Machine::normalPath(path);
    std::lock_guard lock(mutex_);
    auto it = accessing_.find(normal);
    if (it != accessing_.end() && --it->second == 0) accessing_.erase(it);
}

bool SecurityScope::isReachable(const std::string& path) const {
    std::string normal = Machine::normalPath(path);
    std::lock_guard lock(mutex_);
    for (const auto& [open, count] : accessing_) {
        if (normal == open || open == "/") return true;
        if (normal.size() > open.size() && normal.compare(0, open.size(), open) == 0 && normal[open.size()] == '/') return true;
    }
    return false;
}

std::vector<std::string> SecurityScope::accessedPaths() const {
    std::vector<std::string> paths;
    std::lock_guard lock(mutex_);
    for (const auto& [open, count] : accessing_) paths.push_back(open);
    return paths;
}

}  // namespace mac::sim
