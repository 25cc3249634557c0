#include "Foundation/URLSession.h"

#include <algorithm>
#include <cctype>

#include "Dispatch/Clock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/URLError.h"
#include "Foundation/URLTransport.h"
#include "ObjC/SharedInstance.h"
#include "Sim/Machine.h"

namespace mac {

MAC_OBJECT_IMPL(URLSessionDataTask, NSObject)
MAC_OBJECT_IMPL(URLSession, NSObject)

namespace {
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// App Transport Security: plain http only when the application opts out of it.
bool allowsArbitraryLoads() {
    auto info = NSBundle::main()->infoDictionary();
    if (!info) return false;
    const auto* security = (*info)["NSAppTransportSecurity"].dictionary();
    return security && (*security)["NSAllowsArbitraryLoads"].exactly<bool>().value_or(false);
}

bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }
}  // namespace

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession> session, URL url, CompletionHandler completion)
    : session_(std::move(session)), url_(std::move(url)), completion_(std::move(completion)) {}

URLSessionDataTask::State URLSessionDataTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void URLSessionDataTask::resume() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::suspended) return;
        state_ = State::running;
        epoch_ = URLTransport::shared().epoch();
    }
    // The request counts as made now, so the time it may stay silent starts here.
    send(url_.absoluteString(), Clock::monotonic(), 0);
}

void URLSessionDataTask::send(const std::string& url, double madeAt, int redirects) {
    auto parsed = URL::make(url);
    std::string scheme = parsed ? lowercased(parsed->scheme()) : std::string();
    if (scheme != "http" && scheme != "https") return complete(std::nullopt, nullptr, URLError(NSURLErrorUnsupportedURL, url), std::nullopt);
    std::string host = parsed->host();
    if (host.empty()) return complete(std::nullopt, nullptr, URLError(NSURLErrorBadURL, url), std::nullopt);

    auto& network = sim::Machine::shared().network();
    auto route = network.routeFor(host);
    sim::NetworkRequest logged;
    logged.method = "GET";
    logged.url = url;
    logged.host = host;
    logged.routed = route.has_value();
    logged.time = Clock::monotonic();
    std::uint64_t logID = network.recordRequest(logged);

    if (scheme == "http" && !allowsArbitraryLoads())
        return complete(std::nullopt, nullptr, URLError(NSURLErrorAppTransportSecurityRequiresSecureConnection, url), logID);
    if (!route) return complete(std::nullopt, nullptr, URLError(NSURLErrorCannotFindHost, url), logID);

    URLHop hop{url, *route, network.trustedCertificates(), URLSession::timeoutIntervalForRequest, madeAt};
    URLTransport::shared().start(std::move(hop), [self = self<URLSessionDataTask>(), logID, url, redirects](URLHopResult result) {
        self->hopEnded(logID, url, redirects, std::move(result));
    });
}

void URLSessionDataTask::hopEnded(std::uint64_t logID, const std::string& url, int redirects, URLHopResult result) {
    if (result.error) return complete(std::nullopt, nullptr, URLError(*result.error, url), logID);
    if (isRedirect(result.statusCode) && !result.redirectURL.empty()) {
        sim::Machine::shared().network().finishRequest(logID, static_cast<int>(result.statusCode), std::nullopt);
        if (redirects >= URLSession::maximumRedirects)
            return complete(std::nullopt, nullptr, URLError(NSURLErrorHTTPTooManyRedirects, url), std::nullopt);
        return send(result.redirectURL, Clock::monotonic(), redirects + 1);
    }
    auto finalURL = URL::make(url).value_or(url_);
    auto response = HTTPURLResponse::make(finalURL, result.statusCode, std::move(result.headers));
    complete(std::move(result.body), std::move(response), nullptr, logID);
}

void URLSessionDataTask::complete(std::optional<Data> data, std::shared_ptr<HTTPURLResponse> response, std::shared_ptr<NSError> error,
                                  std::optional<std::uint64_t> logID) {
    std::uint64_t epoch;
    {
        std::lock_guard lock(mutex_);
        state_ = State::completed;
        epoch = epoch_;
    }
    session_->delegateQueue().async([self = self<URLSessionDataTask>(), epoch, data = std::move(data), response = std::move(response),
                                     error = std::move(error), logID]() mutable {
        if (epoch != URLTransport::shared().epoch()) return;  // the machine was reset meanwhile
        if (self->completion_) self->completion_(std::move(data), response, error);
        self->completion_ = nullptr;
        if (logID) {
            std::optional<int> status = response ? std::optional<int>(static_cast<int>(response->statusCode())) : std::nullopt;
            std::optional<long> code = error ? std::optional<long>(error->code()) : std::nullopt;
            sim::Machine::shared().network().finishRequest(*logID, status, code);
        }
    });
}

std::shared_ptr<URLSession> URLSession::shared() {
    static const SharedInstance<URLSession> instance(&make);
    return instance.get();
}

std::shared_ptr<URLSession> URLSession::make() { return alloc<URLSession>(); }

URLSession::URLSession() : delegateQueue_(DispatchQueue::make("com.apple.NSURLSession-delegate")) {}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url, URLSessionDataTask::CompletionHandler completion) {
    return std::shared_ptr<URLSessionDataTask>(new URLSessionDataTask(self<URLSession>(), url, std::move(completion)));
}


}  // namespace mac
