#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObjC/Value.h"

struct sd_bus;
struct sd_bus_slot;

namespace mac {

class RunLoopSource;

// One distributed notification as it travels between processes.
struct DistributedMessage {
    std::string name;
    std::optional<std::string> object;
    Value userInfo;  // as posted in this process: any value, so a receiver can be shown a non-dictionary
    std::int32_t senderPid = 0;
    // The user info as it travels: an XML property list ("" for none). Any process on the bus may send
    // anything here, so it is read only for a name someone observes, through readUserInfo().
    std::string encodedUserInfo = {};

    // The posted value, else the travelling text read as a property list (absent when it is none).
    Value readUserInfo() const;
};

// The carrier under both distributed centres: signals on the D-Bus session bus, read on the main run
// loop. Every process on the bus receives every post, the poster included, as on macOS. Without a
// reachable bus, posts are delivered inside this process only.
//
// The bus may go away and come back, or take a connection and never answer. Connecting waits at most
// kAnswerTimeout for the bus; after a failed or lost connection the transport tries again every
// kRetryInterval on the main run loop, without blocking it. Each change is said in one line on
// standard error: the bus cannot be reached, does not answer, was lost, or is connected again.
//
// A post that a listener of this process takes comes back to it over the bus some real time later,
// where macOS hands it over within milliseconds. Until its own signal (this connection's sender, the
// post's serial) is back, it counts as outside work of the main run loop, so virtual time does not
// move past the moment it was posted: the echo is read and delivered at that moment. The hold ends
// with the echo, when the bus is lost or the machine reset, and holds the clock no longer than the
// run loop's patience; a post no listener here takes, or one that could not be sent, holds nothing.
class DistributedTransport {
public:
    static constexpr double kAnswerTimeout = 2.0;  // real seconds
    static constexpr double kRetryInterval = 1.0;  // run-loop seconds

    static DistributedTransport& shared();

    using Listener = std::function<void(const DistributedMessage&)>;
    // Whether the listener takes a message of this name and object. Asked on the posting thread,
    // with no lock of the transport held.
    using Interest = std::function<bool(const std::string& name, const std::optional<std::string>& object)>;
    // Listeners are called on the main thread, once per received message.
    int addListener(Listener listener, Interest interest);
    void removeListener(int token);

    // Connects (once per machine reset) so that posts of other processes start to arrive.
    void startReceiving();
    // Any thread. The sender's pid is filled in here.
    void post(DistributedMessage message);
    // Whether posts currently leave the process.
    bool isOnBus();
    // Blocks until the bus has routed every post made so far: the bus may drop what a client wrote
    // just before it went away, so a program that posts and exits calls this first.
    void waitUntilRouted();

private:
    enum class Trouble { none, unreachable, silent, lost };
    // One of our posts that a listener here takes, on its way back: the run loop's token, and when
    // it was sent (real seconds).
    struct Hold {
        std::uint64_t token;
        double since;
    };
    struct Registration {
        Listener listener;
        Interest interest;
    };

    DistributedTransport();
    void connectLocked();
    // Starts a connection; with `wait`, runs it until the bus answered or kAnswerTimeout passed.
    void attemptLocked(bool wait);
    void abandonAttemptLocked(Trouble trouble);
    void becomeReadyLocked();
    void disconnectLocked();
    void watchLocked(sd_bus* bus);
    void scheduleRetryLocked();
    void retry();
    void say(Trouble trouble);
    bool takenHere(const DistributedMessage& message);
    int emitLocked(const DistributedMessage& message, std::uint64_t& cookie);
    void holdUntilBackLocked(std::uint64_t cookie);
    // The holds whose echo no longer holds the clock (past the patience), or all of them.
    void releaseHoldsLocked(bool onlyExpired);
    void drain();
    void deliver(const DistributedMessage& message);
    friend struct BusCallbacks;  // sd-bus's callbacks, which fill the inbox and follow the match

    std::mutex mutex_;
    std::string address_;
    sd_bus* bus_ = nullptr;       // connected: the bus answered and our match is in place
    sd_bus* pending_ = nullptr;   // connecting, until the bus answers
    double pendingSince_ = 0;     // real seconds
    bool matchInstalled_ = false;
    bool matchFailed_ = false;
    sd_bus_slot* match_ = nullptr;
    bool triedToConnect_ = false;
    bool retryScheduled_ = false;
    Trouble trouble_ = Trouble::none;  // said last, so each change is said once
    std::shared_ptr<RunLoopSource> source_;
    std::string uniqueName_;      // the bus's name for our connection: the sender of our posts
    std::map<std::uint64_t, Hold> holds_;  // by the serial of the post's signal
    std::vector<DistributedMessage> inbox_;
    std::size_t inboxBytes_ = 0;  // what the inbox holds, for the bound of a pass

    std::mutex listenersMutex_;
    std::map<int, Registration> listeners_;
    int nextListener_ = 1;
};

}  // namespace mac
