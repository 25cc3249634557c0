#include "Testing/HTTPSServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <memory>

#include "Sim/Machine.h"

namespace mac::test {

namespace {

constexpr std::size_t kMaximumRequestHead = 64 * 1024;

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;

bool addExtension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) return false;
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A self-signed certificate valid for an hour either side of now (real time: TLS checks the real
// clock), naming every host in its subject alternative names.
Certificate makeCertificate(EVP_PKEY* key, const std::vector<std::string>& hostNames) {
    Certificate certificate(X509_new());
    std::uint32_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(serial >> 1));
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Zorvo test server"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    std::string names;
    for (const auto& host : hostNames) names += (names.empty() ? "DNS:" : ",DNS:") + host;
    bool ok = addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE") &&
              addExtension(certificate.get(), NID_subject_key_identifier, "hash") &&
              (names.empty() || addExtension(certificate.get(), NID_subject_alt_name, names)) &&
              X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    return ok ? std::move(certificate) : nullptr;
}

std::string pem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(bio, &bytes);
    std::string text(bytes, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

// A write to a connection the client already closed must not end the test program.
void ignoreBrokenPipesOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

std::string lowercased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

HTTPSServer::Request parseHead(const std::string& head) {
    HTTPSServer::Request request;
    auto lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    auto space = first.find(' ');
    auto second = first.find(' ', space + 1);
    if (space != std::string::npos) {
        request.method = first.substr(0, space);
        request.target = first.substr(space + 1, second == std::string::npos ? std::string::npos : second - space - 1);
    }
    for (auto start = lineEnd; start != std::string::npos && start + 2 < head.size();) {
        auto end = head.find("\r\n", start + 2);
        std::string line = head.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        if (auto colon = line.find(':'); colon != std::string::npos && lowercased(line.substr(0, colon)) == "host") {
            request.host = line.substr(colon + 1);
            request.host.erase(0, request.host.find_first_not_of(' '));
        }
        start = end;
    }
    return request;
}

}  // namespace

HTTPSServer::HTTPSServer(std::vector<std::string> hostNames) : hostNames_(std::move(hostNames)) {
    Key key(EVP_EC_gen("P-256"));
    Certificate certificate = key ? makeCertificate(key.get(), hostNames_) : nullptr;
    SSL_CTX* context = certificate ? SSL_CTX_new(TLS_server_method()) : nullptr;
    if (!context) return;
    context_ = context;
    if (SSL_CTX_use_certificate(context, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(context, key.get()) != 1) return;
    certificatePEM_ = pem(certificate.get());

    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe2(wakePipe_, O_CLOEXEC) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HTTPSServer::~HTTPSServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : connections_) shutdown(fd, SHUT_RDWR);  // unblocks reads and writes in progress
    }
    stopped_.notify_all();
    if (wakePipe_[1] >= 0) (void)!write(wakePipe_[1], "x", 1);
    if (acceptThread_.joinable()) acceptThread_.join();
    for (auto& thread : threads_) thread.join();
    for (int fd : {listenFd_, wakePipe_[0], wakePipe_[1]})
        if (fd >= 0) close(fd);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void HTTPSServer::answer(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(response);
}

void HTTPSServer::routeOnMachine() const {
    auto& network = sim::Machine::shared().network();
    for (const auto& host : hostNames_) network.route(host, port_);
    network.trustCertificate(certificatePEM_);
}

std::vector<HTTPSServer::Request> HTTPSServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

HTTPSServer::Response HTTPSServer::responseFor(const Request& request) const {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(request.target.substr(0, request.target.find('?')));
    if (it != answers_.end()) return it->second;
    return Response(404);
}

void HTTPSServer::acceptLoop() {
    ignoreBrokenPipesOnThisThread();
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            close(fd);
            return;
        }
        connections_.insert(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void HTTPSServer::serve(int fd) {
    ignoreBrokenPipesOnThisThread();
    timeval limit{10, 0};  // a client that stops talking cannot hold the server
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaximumRequestHead) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            Request request = parseHead(head);
            {
                std::lock_guard lock(mutex_);
                received_.push_back(request);
            }
            Response response = responseFor(request);
            if (response.silent) {
                std::unique_lock lock(mutex_);
                stopped_.wait(lock, [&] { return stopping_; });
            } else {
                std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
                text += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
                for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
                text += "\r\n" + response.body;
                SSL_write(ssl, text.data(), static_cast<int>(text.size()));
                SSL_shutdown(ssl);
            }
        }
    }
    SSL_free(ssl);
    std::lock_guard lock(mutex_);
    connections_.erase(fd);
    close(fd);
}

}  // namespace mac::test
