#include "Foundation/URLSession.h"

#include <zlib.h>

#include <atomic>

#include "Foundation/URLError.h"
#include "Foundation/URLTransport.h"
#include "Dispatch/RunLoop.h"
#include "Testing/HTTPSServer.h"
#include "Testing/MachineTest.h"

using namespace mac;

namespace {

// The text in zlib's format, as an answer sent with "Content-Encoding: deflate" carries it.
std::string deflated(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

class URLSessionTest : public test::MachineTest {
protected:
    struct Result {
        std::optional<Data> data;
        std::shared_ptr<HTTPURLResponse> response;
        std::shared_ptr<NSError> error;
        bool onSessionQueue = false;
        std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
        long errorCode() const { return error ? error->code() : 0; }
    };

    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(server.started());
        server.routeOnMachine();
    }

    // Starts the request; the result is filled in once its completion has run.
    std::shared_ptr<Result> start(const std::string& url) {
        auto result = std::make_shared<Result>();
        auto done = finished;
        auto task = URLSession::shared()->dataTask(*URL::make(url), [result, done](auto data, auto response, auto error) {
            result->data = std::move(data);
            result->response = std::move(response);
            result->error = std::move(error);
            result->onSessionQueue = URLSession::shared()->delegateQueue().isCurrent() && !RunLoop::isMainThread();
            ++*done;
        });
        task->resume();
        return result;
    }

    Result fetch(const std::string& url) {
        int before = *finished;
        auto result = start(url);
        EXPECT_TRUE(runUntil([&] { return *finished > before; }));
        return *result;
    }

    test::HTTPSServer server{{"store.example", "cdn.example"}};
    std::shared_ptr<std::atomic<int>> finished = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

TEST_F(URLSessionTest, AnswersOnTheSessionQueueAndLogsTheRequest) {
    server.answer("/lookup", {200, "{\"resultCount\":1}", {{"Content-Type", "application/json"}}});
    Result r = fetch("https://store.example/lookup?id=5550102938");
    EXPECT_EQ(r.error, nullptr);
    EXPECT_EQ(r.body(), "{\"resultCount\":1}");
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.response->statusCode(), 200);
    EXPECT_EQ(r.response->allHeaderFields()["Content-Type"].stringValue(), "application/json");
    EXPECT_TRUE(r.onSessionQueue);

    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].target, "/lookup?id=5550102938");
    EXPECT_EQ(server.received()[0].host, "store.example");
    auto log = machine().network().requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].url, "https://store.example/lookup?id=5550102938");
    EXPECT_TRUE(log[0].routed);
    EXPECT_TRUE(log[0].finished);
    EXPECT_EQ(log[0].statusCode, 200);
}

TEST_F(URLSessionTest, AnHTTPStatusIsNotATransportError) {
    server.answer("/broken", {500, "<html>oops</html>"});
    Result r = fetch("https://store.example/broken");
    EXPECT_EQ(r.error, nullptr);
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.response->statusCode(), 500);
    EXPECT_EQ(r.body(), "<html>oops</html>");
    EXPECT_EQ(fetch("https://store.example/nothing-here").response->statusCode(), 404);
}

TEST_F(URLSessionTest, FailuresGiveFoundationsErrors) {
    server.answer("/huge", {200, std::string(URLTransport::maximumBodySize + 1, 'x')});
    // A small compressed answer that grows past the limit only as it is decoded.
    server.answer("/bomb", {200, deflated(std::string(URLTransport::maximumBodySize + 1, 'x')), {{"Content-Encoding", "deflate"}}});
    server.answer("/to-nowhere", {302, "", {{"Location", "https://nowhere.example/x"}}});
    machine().network().route("unlisted.example", server.port());  // served, but not named in the certificate
    struct Case {
        const char* url;
        long code;
    };
    const Case cases[] = {
        {"https://nowhere.example/lookup", NSURLErrorCannotFindHost},
        {"https://unlisted.example/lookup", NSURLErrorServerCertificateUntrusted},
        {"http://store.example/lookup", NSURLErrorAppTransportSecurityRequiresSecureConnection},
        {"ftp://store.example/lookup", NSURLErrorUnsupportedURL},
        {"https://store.example/huge", NSURLErrorDataLengthExceedsMaximum},
        {"https://store.example/bomb", NSURLErrorDataLengthExceedsMaximum},
        {"https://store.example/to-nowhere", NSURLErrorCannotFindHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Result r = fetch(c.url);
        EXPECT_EQ(r.errorCode(), c.code);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->domain(), NSURLErrorDomain);
        EXPECT_FALSE(r.data);
        EXPECT_TRUE(r.onSessionQueue);
    }
    // Neither the unrouted host nor the refused plain-http request reached any server.
    for (const auto& request : server.received()) EXPECT_NE(request.target, "/lookup");
}

TEST_F(URLSessionTest, TrustsOnlyTheMachinesCertificates) {
    test::HTTPSServer stranger{{"stranger.example"}};
    machine().network().route("stranger.example", stranger.port());
    EXPECT_EQ(fetch("https://stranger.example/").errorCode(), NSURLErrorServerCertificateUntrusted);
    EXPECT_TRUE(stranger.received().empty());

    machine().network().trustCertificate(stranger.certificatePEM());
    EXPECT_EQ(fetch("https://stranger.example/").response->statusCode(), 404);
}

TEST_F(URLSessionTest, FollowsRedirects) {
    server.answer("/old", {301, "", {{"Location", "https://cdn.example/new?x=1"}}});
    server.answer("/new", {200, "moved here"});
    Result r = fetch("https://store.example/old");
    EXPECT_EQ(r.error, nullptr);
    EXPECT_EQ(r.body(), "moved here");
    EXPECT_EQ(r.response->url().absoluteString(), "https://cdn.example/new?x=1");
    auto log = machine().network().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].statusCode, 301);
    EXPECT_EQ(log[1].url, "https://cdn.example/new?x=1");

    server.answer("/loop", {302, "", {{"Location", "/loop"}}});
    EXPECT_EQ(fetch("https://store.example/loop").errorCode(), NSURLErrorHTTPTooManyRedirects);
}

TEST_F(URLSessionTest, ASilentServerTimesOutOnThePlatformClock) {
    server.answer("/silent", {200, "", {}, true});
    auto result = start("https://store.example/silent");
    runFor(URLSession::timeoutIntervalForRequest - 1);
    EXPECT_FALSE(runUntil([&] { return *finished > 0; }, 0.3));
    runFor(2);
    ASSERT_TRUE(runUntil([&] { return *finished > 0; }));
    EXPECT_EQ(result->errorCode(), NSURLErrorTimedOut);
}

TEST_F(URLSessionTest, AMachineResetForgetsRequestsInFlight) {
    server.answer("/silent", {200, "", {}, true});
    start("https://store.example/silent");
    machine().reset();
    runFor(URLSession::timeoutIntervalForRequest * 2);
    EXPECT_FALSE(runUntil([&] { return *finished > 0; }, 0.3));
    EXPECT_TRUE(machine().network().requests().empty());
}
