#include "Sim/Permissions.h"

#include "Sim/Machine.h"

namespace mac::sim {

namespace {
constexpr std::pair<Permissions::Kind, const char*> kNames[] = {
    {Permissions::Kind::accessibility, "accessibility"},
    {Permissions::Kind::screenRecording, "screenRecording"},
    {Permissions::Kind::fullDiskAccess, "fullDiskAccess"},
};
}  // namespace

Permissions& Permissions::shared() {
    static Permissions* permissions = new Permissions();
    return *permissions;
}

Permissions::Permissions() { Machine::shared().addResetHandler([this] { reset(); }); }

void Permissions::reset() {
    std::lock_guard lock(mutex_);
    granted_.clear();
    requests_.clear();
    std::erase_if(observers_, [this](const auto& entry) { return !kept_.count(entry.first); });
}

bool Permissions::isGranted(Kind kind) const {
    std::lock_guard lock(mutex_);
    return granted_.count(kind) > 0;
}

void Permissions::setGranted(Kind kind, bool granted) {
    std::vector<Observer> observers;
    {
        std::lock_guard lock(mutex_);
        bool changed = granted ? granted_.insert(kind).second : granted_.erase(kind) > 0;
        if (!changed) return;
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(kind, granted);
}

int Permissions::addObserver(Observer observer, bool keepOnReset) {
    std::lock_guard lock(mutex_);
    int token = nextObserver_++;
    observers_[token] = std::move(observer);
    if (keepOnReset) kept_.insert(token);
    return token;
}

void Permissions::removeObserver(int token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
    kept_.erase(token);
}

void Permissions::recordRequest(Kind kind, std::string by) {
    std::lock_guard lock(mutex_);
    requests_.push_back({kind, std::move(by)});
}

std::vector<Permissions::Request> Permissions::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string Permissions::name(Kind kind) {
    for (const auto& [k, n] : kNames)
        if (k == kind) return n;
    return {};
}

std::optional<Permissions::Kind> Permissions::kindNamed(const std::string& name) {
    for (const auto& [k, n] : kNames)
        if (name == n) return k;
    return std::nullopt;
}

}  // namespace mac::sim
