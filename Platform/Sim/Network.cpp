/*
 * Holds a simulated network's host routes, its trusted PEM text and a log of requests, all behind
 * one mutex, so each method is atomic. The readers return copies. Hosts are lowercased on every
 * insert, erase and lookup, so they match regardless of case. Request ids come from a counter that
 * reset leaves untouched, so ids stay unique across resets.
 */
#include "Sim/Network.h"

#include <algorithm>
#include <cctype>

namespace mac::sim {

namespace {
// Host names compare ignoring case, as DNS does.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}  // namespace

void Network::route(const std::string& host, int localPort) {
    std::lock_guard lock(mutex_);
    // Routing a host again replaces its earlier port.
    routes_[lowercased(host)] = localPort;
}

void Network::unroute(const std::string& host) {
    std::lock_guard lock(mutex_);
    routes_.erase(lowercased(host));
}

std::optional<int> Network::routeFor(const std::string& host) const {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(lowercased(host));
    if (it == routes_.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, int> Network::routes() const {
    std::lock_guard lock(mutex_);
    return routes_;
}

void Network::trustCertificate(const std::string& pem) {
    std::lock_guard lock(mutex_);
    trusted_ += pem;
    // Ending each certificate with a newline keeps the next PEM block from running into this one's
    // last line; an empty pem added to an empty store adds nothing.
    if (!trusted_.empty() && trusted_.back() != '\n') trusted_ += '\n';
}

std::string Network::trustedCertificates() const {
    std::lock_guard lock(mutex_);
    return trusted_;
}

std::uint64_t Network::recordRequest(NetworkRequest request) {
    std::lock_guard lock(mutex_);
    // Ids start at 1, so the struct's default id of 0 never names a logged request; any id or
    // finished value the caller set is overwritten.
    request.id = nextId_++;
    request.finished = false;
    requests_.push_back(std::move(request));
    return requests_.back().id;
}

void Network::finishRequest(std::uint64_t id, std::optional<int> statusCode, std::optional<long> errorCode) {
    std::lock_guard lock(mutex_);
    for (auto& request : requests_) {
        // An unknown id changes nothing.
        if (request.id != id) continue;
        request.finished = true;
        request.statusCode = statusCode;
        request.errorCode = errorCode;
    }
}

std::vector<NetworkRequest> Network::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool Network::idle() const {
    std::lock_guard lock(mutex_);
    // An empty log counts as idle.
    return std::all_of(requests_.begin(), requests_.end(), [](const NetworkRequest& r) { return r.finished; });
}

void Network::reset() {
    std::lock_guard lock(mutex_);
    routes_.clear();
    trusted_.clear();
    requests_.clear();
}

}  // namespace mac::sim
