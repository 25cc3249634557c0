#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>

#include "Foundation/URLError.h"
#include "ObjC/Value.h"

namespace mac {

// One HTTP exchange (one hop of a request) carried out by libcurl on the transport's own thread. The
// connection goes to the local port the machine routes the host to, TLS peers are checked against
// the machine's trusted certificates only, and no proxy or name lookup is ever used.
struct URLHop {
    std::string url;
    int localPort = 0;
    std::string trustedCertificates;  // PEM
    double timeout = 60;              // seconds of silence before the hop fails
    double lastActivity = 0;          // monotonic platform time: the request was made then
};

struct URLHopResult {
    std::optional<NSURLErrorCode> error;  // a transport failure; an HTTP status is never one
    long statusCode = 0;
    Dictionary headers;
    Data body;
    std::string redirectURL;  // the absolute target of a redirect answer, else empty
};

class URLTransport {
public:
    using Completion = std::function<void(URLHopResult)>;
    struct Transfer;  // one running hop, known only to the transport

    static URLTransport& shared();

    // Starts the hop; the completion runs on the transport's thread.
    void start(URLHop hop, Completion completion);
    // Forgets every hop without completing it, and returns once no completion runs any more. A
    // machine reset does this.
    void dropAll();
    // Counts the drops: work begun before the latest drop must not reach its caller.
    std::uint64_t epoch() const;

    // Answers larger than this fail with NSURLErrorDataLengthExceedsMaximum.
    static constexpr std::size_t maximumBodySize = 16u << 20;

private:
    URLTransport();
    void loop();
    void adoptPending();
    void finish(Transfer& transfer, std::optional<NSURLErrorCode> error);

    struct State;
    State* state_;
};

}  // namespace mac
