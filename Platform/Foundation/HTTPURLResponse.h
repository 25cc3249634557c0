#pragma once

#include <memory>
#include <string>

#include "ObjC/URL.h"
#include "ObjC/Value.h"
#include "ObjC/NSObject.h"

namespace mac {

// The answer of an HTTP server: its status and header fields, for the address that gave it (the
// last one after redirects).
class HTTPURLResponse : public NSObject {
    MAC_OBJECT(HTTPURLResponse)
public:
    static std::shared_ptr<HTTPURLResponse> make(URL url, long statusCode, Dictionary headerFields) {
        return alloc<HTTPURLResponse>(std::move(url), statusCode, std::move(headerFields));
    }

    const URL& url() const { return url_; }
    long statusCode() const { return statusCode_; }
    // Field names as the server sent them; values are texts.
    const Dictionary& allHeaderFields() const { return headerFields_; }

private:
    HTTPURLResponse(URL url, long statusCode, Dictionary headerFields)
        : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

    URL url_;
    long statusCode_;
    Dictionary headerFields_;
};

}  // namespace mac
