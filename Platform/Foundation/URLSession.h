#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Dispatch/DispatchQueue.h"
#include "Foundation/HTTPURLResponse.h"
#include "Foundation/NSError.h"
#include "ObjC/URL.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

class URLSession;
struct URLHopResult;

// One plain GET of an address. Redirects are followed; an HTTP status, whatever it is, comes as the
// response with its data and no error; only a transport failure is an error.
class URLSessionDataTask : public NSObject {
    MAC_OBJECT(URLSessionDataTask)
public:
    enum class State { running = 0, suspended = 1, canceling = 2, completed = 3 };
    using CompletionHandler =
        std::function<void(std::optional<Data> data, std::shared_ptr<HTTPURLResponse> response, std::shared_ptr<NSError> error)>;

    // Tasks start suspended; resuming a task that already ran does nothing.
    void resume();
    State state() const;
    const URL& originalURL() const { return url_; }

private:
    friend class URLSession;
    URLSessionDataTask(std::shared_ptr<URLSession> session, URL url, CompletionHandler completion);
    void send(const std::string& url, double madeAt, int redirects);
    void hopEnded(std::uint64_t logID, const std::string& url, int redirects, URLHopResult result);
    void complete(std::optional<Data> data, std::shared_ptr<HTTPURLResponse> response, std::shared_ptr<NSError> error,
                  std::optional<std::uint64_t> logID);

    std::shared_ptr<URLSession> session_;
    URL url_;
    CompletionHandler completion_;
    mutable std::mutex mutex_;
    State state_ = State::suspended;
    std::uint64_t epoch_ = 0;
};

// The loading system. No machine here reaches the internet: a request goes to the local server the
// simulated machine routes its host to, over TLS checked against the machine's trusted certificates
// only; a host without a route fails at once with NSURLErrorCannotFindHost. Plain http is refused
// (App Transport Security) unless the main bundle's Info.plist allows arbitrary loads. Every request
// is logged on the machine. Completions run on the session's own serial queue. A machine reset
// forgets every request in flight: none of them completes afterwards.
class URLSession : public NSObject {
    MAC_OBJECT(URLSession)
public:
    static std::shared_ptr<URLSession> shared();

    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url, URLSessionDataTask::CompletionHandler completion);
    DispatchQueue& delegateQueue() const { return *delegateQueue_; }

    // Seconds without a byte from the server before a request fails with NSURLErrorTimedOut.
    static constexpr double timeoutIntervalForRequest = 60;
    static constexpr int maximumRedirects = 16;

private:
    URLSession();
    static std::shared_ptr<URLSession> make();

    std::shared_ptr<DispatchQueue> delegateQueue_;
};

}  // namespace mac
