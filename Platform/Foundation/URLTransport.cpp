#include "Foundation/URLTransport.h"

#include <curl/curl.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Dispatch/Clock.h"
#include "Sim/Machine.h"

namespace mac {

struct URLTransport::Transfer {
    std::uint64_t id = 0;
    URLHop hop;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* connectTo = nullptr;
    URLHopResult result;
    bool tooLarge = false;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(connectTo);
    }
};

struct URLTransport::State {
    std::mutex mutex;
    std::condition_variable dropped;
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> pending;
    std::uint64_t nextId = 1;
    std::uint64_t dropsAsked = 0, dropsDone = 0;
    // Only the transport's thread touches the running transfers.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;
};

namespace {

NSURLErrorCode errorFor(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_WRITE_ERROR: return tooLarge ? NSURLErrorDataLengthExceedsMaximum : NSURLErrorUnknown;
        case CURLE_FILESIZE_EXCEEDED: return NSURLErrorDataLengthExceedsMaximum;
        case CURLE_UNSUPPORTED_PROTOCOL: return NSURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE: return NSURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR: return NSURLErrorSecureConnectionFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return NSURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY: return NSURLErrorBadServerResponse;
        case CURLE_BAD_CONTENT_ENCODING: return NSURLErrorCannotDecodeContentData;
        default: return NSURLErrorUnknown;
    }
}

std::size_t receiveBody(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<URLTransport::Transfer*>(context);
    std::size_t n = size * count;
    transfer.hop.lastActivity = Clock::monotonic();
    if (transfer.result.body.size() + n > URLTransport::maximumBodySize) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer.result.body.insert(transfer.result.body.end(), bytes, bytes + n);
    return n;
}

std::string trimmed(std::string text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::size_t receiveHeader(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<URLTransport::Transfer*>(context);
    std::size_t n = size * count;
    transfer.hop.lastActivity = Clock::monotonic();
    std::string line(bytes, n);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer.result.headers = {};  // a new answer begins (after an interim one)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        transfer.result.headers.set(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return n;
}

}  // namespace

URLTransport& URLTransport::shared() {
    static URLTransport* transport = new URLTransport();  // never destroyed: its thread runs to the end
    return *transport;
}

URLTransport::URLTransport() : state_(new State()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state_->multi = curl_multi_init();
    std::thread([this] { loop(); }).detach();
    // The thread is wiring; the hops in flight are the machine's state.
    sim::Machine::shared().addResetHandler([this] { dropAll(); });
}

void URLTransport::start(URLHop hop, Completion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->hop = std::move(hop);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(state_->mutex);
        transfer->id = state_->nextId++;
        state_->pending.push_back(std::move(transfer));
    }
    curl_multi_wakeup(state_->multi);
}

void URLTransport::dropAll() {
    std::unique_lock lock(state_->mutex);
    std::uint64_t ticket = ++state_->dropsAsked;
    curl_multi_wakeup(state_->multi);
    state_->dropped.wait(lock, [&] { return state_->dropsDone >= ticket; });
}

std::uint64_t URLTransport::epoch() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropsAsked;
}

void URLTransport::adoptPending() {
    std::vector<std::unique_ptr<Transfer>> adopted;
    {
        std::lock_guard lock(state_->mutex);
        adopted.swap(state_->pending);
        if (state_->dropsDone != state_->dropsAsked) {
            for (auto& [id, transfer] : state_->active) curl_multi_remove_handle(state_->multi, transfer->easy);
            state_->active.clear();
            state_->dropsDone = state_->dropsAsked;
            state_->dropped.notify_all();
            return;
        }
    }
    for (auto& transfer : adopted) {
        Transfer& t = *transfer;
        t.easy = curl_easy_init();
        std::string connectTo = "::127.0.0.1:" + std::to_string(t.hop.localPort);
        t.connectTo = curl_slist_append(nullptr, connectTo.c_str());
        curl_blob trusted{t.hop.trustedCertificates.data(), t.hop.trustedCertificates.size(), CURL_BLOB_COPY};
        curl_easy_setopt(t.easy, CURLOPT_URL, t.hop.url.c_str());
        curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(t.easy, CURLOPT_PROXY, "");  // never a proxy from the environment
        curl_easy_setopt(t.easy, CURLOPT_CONNECT_TO, t.connectTo);
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(t.easy, CURLOPT_CAINFO_BLOB, &trusted);
        curl_easy_setopt(t.easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(t.easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(t.easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // An answer that announces more than the limit is refused at its header; one that does not
        // is cut off by receiveBody.
        curl_easy_setopt(t.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(URLTransport::maximumBodySize));
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, receiveHeader);
        curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
        curl_multi_add_handle(state_->multi, t.easy);
        state_->active.emplace(t.id, std::move(transfer));
    }
}

void URLTransport::finish(Transfer& transfer, std::optional<NSURLErrorCode> error) {
    auto node = state_->active.extract(transfer.id);
    if (node.empty()) return;
    auto owned = std::move(node.mapped());
    curl_multi_remove_handle(state_->multi, owned->easy);
    URLHopResult result = std::move(owned->result);
    result.error = error;
    if (!error) {
        curl_easy_getinfo(owned->easy, CURLINFO_RESPONSE_CODE, &result.statusCode);
        char* target = nullptr;
        if (curl_easy_getinfo(owned->easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) result.redirectURL = target;
    }
    owned->completion(std::move(result));
}

void URLTransport::loop() {
    for (;;) {
        adoptPending();
        int running = 0;
        curl_multi_perform(state_->multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(state_->multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            CURLcode code = message->data.result;
            if (transfer) finish(*transfer, code == CURLE_OK ? std::nullopt : std::optional(errorFor(code, transfer->tooLarge)));
        }
        // Silence is measured on the platform clock, so a test can let a minute pass at once.
        double now = Clock::monotonic();
        std::vector<Transfer*> silent;
        for (auto& [id, transfer] : state_->active)
            if (now - transfer->hop.lastActivity >= transfer->hop.timeout) silent.push_back(transfer.get());
        for (auto* transfer : silent) finish(*transfer, NSURLErrorTimedOut);
        curl_multi_poll(state_->multi, nullptr, 0, state_->active.empty() ? 1000 : 20, nullptr);
    }
}

}  // namespace mac
