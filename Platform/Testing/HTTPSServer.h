#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mac::test {

// A real HTTPS server on 127.0.0.1 for tests: OpenSSL, with a self-signed certificate made at start
// for the host names it stands for. Each answer is set per path; a path without one answers 404.
// A "silent" answer keeps the connection open without a byte until the server stops.
class HTTPSServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::string host;    // the Host field
    };
    struct Response {
        using Headers = std::vector<std::pair<std::string, std::string>>;
        Response(int status = 200, std::string body = {}, Headers headers = {}, bool silent = false)
            : status(status), body(std::move(body)), headers(std::move(headers)), silent(silent) {}
        int status;
        std::string body;
        Headers headers;
        bool silent;
    };

    explicit HTTPSServer(std::vector<std::string> hostNames);
    ~HTTPSServer();
    HTTPSServer(const HTTPSServer&) = delete;
    HTTPSServer& operator=(const HTTPSServer&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& certificatePEM() const { return certificatePEM_; }

    // The answer to GETs of `path` (the target without its query).
    void answer(const std::string& path, Response response);
    void answer(const std::string& path, std::string body) { answer(path, Response(200, std::move(body))); }
    // Routes every host name to this server on the simulated machine and trusts its certificate.
    void routeOnMachine() const;
    std::vector<Request> received() const;

private:
    void acceptLoop();
    void serve(int fd);
    Response responseFor(const Request& request) const;

    std::vector<std::string> hostNames_;
    std::string certificatePEM_;
    void* context_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Response> answers_;
    std::vector<Request> received_;
    std::set<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

}  // namespace mac::test
