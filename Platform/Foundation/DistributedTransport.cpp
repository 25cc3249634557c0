#include "Foundation/DistributedTransport.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/PropertyList.h"
#include "Foundation/Warning.h"
#include "Sim/Machine.h"

namespace mac {

namespace {
constexpr const char* kPath = "/org/zorvo/DistributedNotifications";
constexpr const char* kInterface = "org.zorvo.DistributedNotifications";
constexpr const char* kMember = "Posted";
// name, whether an object follows, object, user info as an XML property list ("" for none), sender pid
constexpr const char* kSignature = "sbssi";
// A flood of notices is read in passes of at most this many messages, so the run loop's timers
// still run, and of about this many bytes, so that a burst of large ones that came while the main
// thread was busy is not all held at once: what the pass leaves waits in the bus.
constexpr int kMessagesPerPass = 256;
constexpr std::size_t kBytesPerPass = 1024 * 1024;

// Splits text at each separator.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A bus that comes back is a new server at the same place, with an identity of its own: tries after
// the first leave out the "guid=" of the address ("unix:path=/x,guid=..."), which names the old one.
std::string withoutServerIdentity(const std::string& address) {
    std::string out;
    for (const auto& entry : split(address, ';')) {
        if (!out.empty()) out += ';';
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            out += entry;
            continue;
        }
        std::string pairs;
        for (const auto& pair : split(entry.substr(colon + 1), ','))
            if (pair.rfind("guid=", 0) != 0) pairs += (pairs.empty() ? "" : ",") + pair;
        out += entry.substr(0, colon + 1) + pairs;
    }
    return out;
}

double realSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string encodeUserInfo(const Value& userInfo) {
    if (userInfo.isNull()) return {};
    auto bytes = PropertyList::serialize(userInfo, PropertyList::Format::xml);
    // A user info a property list cannot hold (objects) travels as none, as it would on macOS.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}
}  // namespace

Value DistributedMessage::readUserInfo() const {
    if (!userInfo.isNull() || encodedUserInfo.empty()) return userInfo;
    return PropertyList::parse(encodedUserInfo).value_or(Value());
}

// Called inside sd_bus_process, under the lock of the transport that drain() holds.
struct BusCallbacks {
    static int onSignal(sd_bus_message* m, void* transport, sd_bus_error* error);
    static int onMatchInstalled(sd_bus_message* reply, void* transport, sd_bus_error* error);
};

int BusCallbacks::onSignal(sd_bus_message* m, void* transport, sd_bus_error*) {
    const char* name = nullptr;
    int hasObject = 0;
    const char* object = nullptr;
    const char* info = nullptr;
    std::int32_t pid = 0;
    if (sd_bus_message_read(m, kSignature, &name, &hasObject, &object, &info, &pid) < 0) return 0;
    // The user info stays text: only a receiver that observes the name reads it.
    DistributedMessage message{name ? name : "", std::nullopt, Value(), pid, info ? info : ""};
    if (hasObject) message.object = object ? object : "";
    auto* self = static_cast<DistributedTransport*>(transport);
    self->inboxBytes_ += message.name.size() + message.object.value_or("").size() + message.encodedUserInfo.size();
    self->inbox_.push_back(std::move(message));
    // One of our own held posts is known by the bus's name for its sender (not the pid in the body,
    // which any process may write) and by the serial the bus passes on unchanged. Its hold ends now:
    // the inbox is delivered before the loop can move the clock, and a listener that runs the loop
    // itself (a modal session) must not wait for its own notice.
    const char* sender = sd_bus_message_get_sender(m);
    std::uint64_t cookie = 0;
    if (sender && sender == self->uniqueName_ && sd_bus_message_get_cookie(m, &cookie) >= 0) {
        if (auto found = self->holds_.find(cookie); found != self->holds_.end()) {
            RunLoop::main().endOutsideWork(found->second.token);
            self->holds_.erase(found);
        }
    }
    return 0;
}

// The bus's answer to our match: from then on, signals of other processes reach us.
int BusCallbacks::onMatchInstalled(sd_bus_message* reply, void* transport, sd_bus_error*) {
    auto* self = static_cast<DistributedTransport*>(transport);
    if (sd_bus_message_is_method_error(reply, nullptr))
        self->matchFailed_ = true;
    else
        self->matchInstalled_ = true;
    return 0;
}

DistributedTransport& DistributedTransport::shared() {
    static DistributedTransport* transport = new DistributedTransport();  // lives for the whole process
    return *transport;
}

DistributedTransport::DistributedTransport() {
    // A reset also resets the run loop, which forgets our socket and retries: reconnect afresh on
    // next use, which also drops whatever an earlier test left unread on the bus.
    sim::Machine::shared().addResetHandler([this] {
        std::lock_guard lock(mutex_);
        disconnectLocked();
        triedToConnect_ = false;
        retryScheduled_ = false;
        trouble_ = Trouble::none;
        address_.clear();
        inbox_.clear();
        inboxBytes_ = 0;
    });
}

int DistributedTransport::addListener(Listener listener, Interest interest) {
    std::lock_guard lock(listenersMutex_);
    int token = nextListener_++;
    listeners_.emplace(token, Registration{std::move(listener), std::move(interest)});
    return token;
}

void DistributedTransport::removeListener(int token) {
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(token);
}

void DistributedTransport::startReceiving() {
    std::lock_guard lock(mutex_);
    connectLocked();
}

bool DistributedTransport::isOnBus() {
    std::lock_guard lock(mutex_);
    connectLocked();
    return bus_ != nullptr;
}

void DistributedTransport::waitUntilRouted() {
    std::lock_guard lock(mutex_);
    if (!bus_) return;
    // The bus handles a client's messages in order, so its answer to a call comes after our signals.
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr, &reply, "");
    sd_bus_message_unref(reply);
    // The call may have read signals into sd-bus's own queue.
    RunLoop::main().perform([this] { drain(); });
}

void DistributedTransport::connectLocked() {
    if (bus_ || triedToConnect_) return;
    triedToConnect_ = true;
    address_ = sim::Machine::shared().environmentValue("DBUS_SESSION_BUS_ADDRESS").value_or("");
    if (address_.empty()) return;
    // The first connection is waited for, so that posts of other processes arrive from the start.
    attemptLocked(true);
}

void DistributedTransport::attemptLocked(bool wait) {
    sd_bus* bus = nullptr;
    matchInstalled_ = matchFailed_ = false;
    if (sd_bus_new(&bus) < 0) return abandonAttemptLocked(Trouble::unreachable);
    pending_ = bus;
    pendingSince_ = realSeconds();
    sd_bus_set_description(bus, "zorvo-notifications");
    // No call of ours waits longer than a silent bus is given.
    sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(kAnswerTimeout * 1e6));
    const std::string address = wait ? address_ : withoutServerIdentity(address_);
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
        sd_bus_match_signal_async(bus, &match_, nullptr, kPath, kInterface, kMember, &BusCallbacks::onSignal, &BusCallbacks::onMatchInstalled, this) < 0)
        return abandonAttemptLocked(Trouble::unreachable);
    if (!wait) {
        // The run loop reads the answer; the retry tick gives up on a bus that keeps silent.
        watchLocked(bus);
        return scheduleRetryLocked();
    }
    const double deadline = pendingSince_ + kAnswerTimeout;
    while (!matchInstalled_ && !matchFailed_) {
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return abandonAttemptLocked(Trouble::unreachable);
        if (r > 0) continue;
        double left = deadline - realSeconds();
        if (left <= 0) return abandonAttemptLocked(Trouble::silent);
        sd_bus_wait(bus, static_cast<std::uint64_t>(left * 1e6) + 1);
    }
    if (matchFailed_) return abandonAttemptLocked(Trouble::unreachable);
    becomeReadyLocked();
}

void DistributedTransport::abandonAttemptLocked(Trouble trouble) {
    if (source_) {
        source_->invalidate();
        RunLoop::main().removeSource(source_, RunLoopCommonModes);
        source_.reset();
    }
    match_ = sd_bus_slot_unref(match_);
    // Not flushed: a silent bus would keep a flush waiting for ever.
    pending_ = sd_bus_close_unref(pending_);
    say(trouble);
    scheduleRetryLocked();
}

void DistributedTransport::becomeReadyLocked() {
    bus_ = pending_;
    pending_ = nullptr;
    const char* unique = nullptr;
    uniqueName_ = sd_bus_get_unique_name(bus_, &unique) >= 0 && unique ? unique : "";
    watchLocked(bus_);
    say(Trouble::none);
    // Signals read while we waited for the bus sit in sd-bus's own queue, where polling the socket
    // would not see them.
    RunLoop::main().perform([this] { drain(); });
}

void DistributedTransport::watchLocked(sd_bus* bus) {
    if (source_) {
        source_->invalidate();
        RunLoop::main().removeSource(source_, RunLoopCommonModes);
    }
    source_ = RunLoopSource::makeFileDescriptor(sd_bus_get_fd(bus), [this] { drain(); });
    RunLoop::main().addSource(source_, RunLoopCommonModes);
}

void DistributedTransport::disconnectLocked() {
    if (source_) {
        source_->invalidate();
        RunLoop::main().removeSource(source_, RunLoopCommonModes);
        source_.reset();
    }
    match_ = sd_bus_slot_unref(match_);
    bus_ = sd_bus_flush_close_unref(bus_);
    pending_ = sd_bus_close_unref(pending_);
    // What was on its way back over this connection will not come.
    releaseHoldsLocked(false);
    uniqueName_.clear();
}

void DistributedTransport::scheduleRetryLocked() {
    if (retryScheduled_ || address_.empty()) return;
    retryScheduled_ = true;
    RunLoop::main().performAt(Clock::monotonic() + kRetryInterval, [] { shared().retry(); });
}

void DistributedTransport::retry() {
    std::lock_guard lock(mutex_);
    retryScheduled_ = false;
    if (bus_ || address_.empty()) return;
    if (!pending_) return attemptLocked(false);
    if (realSeconds() - pendingSince_ < kAnswerTimeout) return scheduleRetryLocked();
    abandonAttemptLocked(Trouble::silent);
}

// One line for each change of the connection: a trouble when it starts (not again while it lasts),
// and the connection when it is back.
void DistributedTransport::say(Trouble trouble) {
    if (trouble == trouble_ || (trouble != Trouble::none && trouble_ != Trouble::none)) return;
    switch (trouble) {
        case Trouble::none:
            Warn("connected to the session bus at " + address_ + (trouble_ == Trouble::lost ? " again" : "") +
                 ": notices travel between processes");
            break;
        case Trouble::unreachable:
            Warn("the session bus at " + address_ + " cannot be reached: notices stay inside this process until it can");
            break;
        case Trouble::silent:
            Warn("the session bus at " + address_ + " did not answer within " + std::to_string(static_cast<int>(kAnswerTimeout)) +
                 " s: notices stay inside this process until it does");
            break;
        case Trouble::lost:
            Warn("lost the session bus at " + address_ + ": notices stay inside this process until it is back");
            break;
    }
    trouble_ = trouble;
}

bool DistributedTransport::takenHere(const DistributedMessage& message) {
    std::vector<Interest> interests;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& [token, registration] : listeners_) interests.push_back(registration.interest);
    }
    return std::any_of(interests.begin(), interests.end(),
                       [&](const Interest& interest) { return interest && interest(message.name, message.object); });
}

int DistributedTransport::emitLocked(const DistributedMessage& message, std::uint64_t& cookie) {
    std::string info = message.encodedUserInfo.empty() ? encodeUserInfo(message.userInfo) : message.encodedUserInfo;
    sd_bus_message* signal = nullptr;
    int r = sd_bus_message_new_signal(bus_, &signal, kPath, kInterface, kMember);
    if (r >= 0)
        r = sd_bus_message_append(signal, kSignature, message.name.c_str(), message.object.has_value(),
                                  message.object.value_or("").c_str(), info.c_str(), message.senderPid);
    if (r >= 0) r = sd_bus_send(bus_, signal, &cookie);
    sd_bus_message_unref(signal);
    return r;
}

void DistributedTransport::holdUntilBackLocked(std::uint64_t cookie) {
    releaseHoldsLocked(true);
    holds_[cookie] = {RunLoop::main().beginOutsideWork(), realSeconds()};
}

void DistributedTransport::releaseHoldsLocked(bool onlyExpired) {
    const double oldest = realSeconds() - RunLoop::outsideWorkPatience();
    std::erase_if(holds_, [&](const auto& entry) {
        if (onlyExpired && entry.second.since >= oldest) return false;
        RunLoop::main().endOutsideWork(entry.second.token);
        return true;
    });
}

void DistributedTransport::post(DistributedMessage message) {
    message.senderPid = static_cast<std::int32_t>(getpid());
    // Asked before the transport's lock: an interest takes its centre's lock.
    const bool taken = takenHere(message);
    {
        std::lock_guard lock(mutex_);
        connectLocked();
        if (bus_) {
            // The echo is read under this lock too, so it cannot come back before its hold is in place.
            std::uint64_t cookie = 0;
            if (emitLocked(message, cookie) >= 0 && sd_bus_flush(bus_) >= 0) {
                if (taken) holdUntilBackLocked(cookie);
                return;
            }
            // A message the bus refuses (text that is not UTF-8) is dropped; a lost bus falls back to
            // delivery inside the process until it is back.
            if (sd_bus_is_open(bus_) > 0) return;
            disconnectLocked();
            say(Trouble::lost);
            scheduleRetryLocked();
        }
    }
    RunLoop::main().perform([message = std::move(message)] { shared().deliver(message); });
}

void DistributedTransport::drain() {
    std::vector<DistributedMessage> received;
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; pending_ && i < kMessagesPerPass; ++i) {
            int r = sd_bus_process(pending_, nullptr);
            if (r < 0 || matchFailed_) {
                abandonAttemptLocked(Trouble::unreachable);
            } else if (matchInstalled_) {
                becomeReadyLocked();
            } else if (r == 0) {
                break;
            }
        }
        bool more = false;
        for (int i = 0; bus_ && !more; ++i) {
            int r = sd_bus_process(bus_, nullptr);
            if (r < 0 || sd_bus_is_open(bus_) <= 0) {
                disconnectLocked();
                say(Trouble::lost);
                scheduleRetryLocked();
                break;
            }
            if (r == 0) break;
            more = i + 1 == kMessagesPerPass || inboxBytes_ >= kBytesPerPass;
        }
        // What sd-bus has already read does not wake the socket's source: come back for it.
        if (more) RunLoop::main().perform([this] { drain(); });
        received.swap(inbox_);
        inboxBytes_ = 0;
        // Posts whose echo is lost on a bus that stays up.
        releaseHoldsLocked(true);
    }
    for (const auto& message : received) deliver(message);
}

void DistributedTransport::deliver(const DistributedMessage& message) {
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& [token, registration] : listeners_) listeners.push_back(registration.listener);
    }
    for (const auto& listener : listeners) listener(message);
}

}  // namespace mac
