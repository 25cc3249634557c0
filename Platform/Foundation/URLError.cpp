#include "Foundation/URLError.h"

namespace mac {

namespace {
std::string describe(NSURLErrorCode code, const std::string& host) {
    switch (code) {
        case NSURLErrorCancelled: return "cancelled";
        case NSURLErrorBadURL: return "bad URL";
        case NSURLErrorTimedOut: return "The request timed out.";
        case NSURLErrorUnsupportedURL: return "unsupported URL";
        case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
        case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
        case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
        case NSURLErrorBadServerResponse: return "bad server response";
        case NSURLErrorCannotDecodeContentData: return "cannot decode raw data";
        case NSURLErrorAppTransportSecurityRequiresSecureConnection:
            return "The resource could not be loaded because the App Transport Security policy requires the use of a secure "
                   "connection.";
        case NSURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
        case NSURLErrorSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case NSURLErrorServerCertificateUntrusted:
            return "The certificate for this server is invalid. You might be connecting to a server that is pretending to be \u201c" +
                   host + "\u201d which could put your confidential information at risk.";
        case NSURLErrorUnknown: break;
    }
    return "unknown error";
}
}  // namespace

std::shared_ptr<NSError> URLError(NSURLErrorCode code, const std::string& failingURL) {
    auto url = URL::make(failingURL);
    Dictionary info{{NSLocalizedDescriptionKey, describe(code, url ? url->host() : std::string())},
                    {NSURLErrorFailingURLStringErrorKey, failingURL}};
    return NSError::make(NSURLErrorDomain, code, std::move(info));
}

}  // namespace mac
