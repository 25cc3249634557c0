#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mac::sim {

// One request as the machine saw it leave: every attempt is logged, routed or not, and each hop of a
// redirect is a request of its own.
struct NetworkRequest {
    std::uint64_t id = 0;
    std::string method;
    std::string url;
    std::string host;
    bool routed = false;
    double time = 0;  // monotonic platform time when it was sent
    bool finished = false;
    std::optional<int> statusCode;  // the HTTP status of the answer, when one came
    std::optional<long> errorCode;  // the transport failure (a Foundation URL error code), when it failed
};

// The machine's network: no machine here reaches the internet. Named hosts are routed to servers on
// this computer (tests' own servers), and only the certificates the machine trusts are accepted.
class Network {
public:
    // Connections to `host` (any port, compared ignoring case) go to 127.0.0.1:`localPort`.
    void route(const std::string& host, int localPort);
    void unroute(const std::string& host);
    std::optional<int> routeFor(const std::string& host) const;
    std::map<std::string, int> routes() const;

    // PEM certificates that TLS connections accept as trust anchors (the machine trusts nothing else).
    void trustCertificate(const std::string& pem);
    std::string trustedCertificates() const;  // concatenated PEM

    // The request log.
    std::uint64_t recordRequest(NetworkRequest request);
    void finishRequest(std::uint64_t id, std::optional<int> statusCode, std::optional<long> errorCode);
    std::vector<NetworkRequest> requests() const;
    // True when every logged request has finished.
    bool idle() const;

    void reset();

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> routes_;
    std::string trusted_;
    std::vector<NetworkRequest> requests_;
    std::uint64_t nextId_ = 1;
};

}  // namespace mac::sim
