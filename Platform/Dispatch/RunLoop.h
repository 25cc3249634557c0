#pragma once

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mac {

// What the run loop needs of a timer (Foundation's Timer is one): when it is due, and firing it.
class RunLoopTimer {
public:
    virtual ~RunLoopTimer() = default;
    virtual bool isValid() const = 0;
    virtual double nextFireTime() const = 0;  // monotonic seconds
    virtual void fireOnSchedule(double now) = 0;
    virtual void invalidate() = 0;
};

using RunLoopMode = std::string;
inline const RunLoopMode RunLoopDefaultMode = "kCFRunLoopDefaultMode";
inline const RunLoopMode RunLoopCommonModes = "kCFRunLoopCommonModes";
inline const RunLoopMode EventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
inline const RunLoopMode ModalPanelRunLoopMode = "NSModalPanelRunLoopMode";

// An input source of a run loop: either signalled by code (like a CFRunLoopSource of version 0)
// or a file descriptor that is polled for input.
class RunLoopSource {
public:
    static std::shared_ptr<RunLoopSource> make(std::function<void()> perform);
    static std::shared_ptr<RunLoopSource> makeFileDescriptor(int fd, std::function<void()> onReadable);

    void signal();  // any thread: the source performs on the loop's next pass
    void invalidate();
    bool isValid() const { return valid_; }
    int fileDescriptor() const { return fd_; }

private:
    friend class RunLoop;
    RunLoopSource(int fd, std::function<void()> perform) : fd_(fd), perform_(std::move(perform)) {}
    int fd_;
    std::function<void()> perform_;
    std::atomic<bool> signalled_{false};
    std::atomic<bool> valid_{true};
};

// The main thread's run loop: posted blocks (the main queue), delayed blocks, timers and sources,
// each registered for a set of modes. Everything it runs, it runs on the main thread.
//
// Time. Deadlines are Clock::monotonic() readings. In real time an idle loop sleeps until its next
// deadline or until something wakes it. In virtual time (tests, and a scenario's timeline) it never
// sleeps for a deadline: with nothing to do it moves the clock straight to the next one, unless that
// lies beyond kVirtualHorizon from now (where a double no longer tells the clock's seconds apart):
// such a deadline is never reached, and a loop with nothing else due sleeps until it is woken.
//
// Outside work: blocks sent to the global queues (see DispatchQueue) count as outside work from
// submission until they finish, and so does a distributed notice this process posts to itself until
// the bus has brought it back (see DistributedTransport). While any is in flight, a loop in virtual
// time does not move the clock; it waits in real time (in short slices) for the work to hand back,
// so a hand-back lands at the virtual moment the work was started. It waits for each piece at most
// outsideWorkPatience() of real time since the piece was submitted: work that is stuck (or merely
// slow) no longer holds the clock after that, and its hand-back lands whenever it comes.
//
// Main-thread only: run, runMode, runFor, runUntil, stop's caller, reset. perform, performAt,
// cancel, the add/remove calls and the outside-work counter may be used from any thread.
class RunLoop {
public:
    static RunLoop& main();
    // The process's main thread (the one it started on).
    static bool isMainThread();

    // Thread-safe: queue a block for the next pass, in every mode (the main queue).
    void perform(std::function<void()> block);
    // Thread-safe: run a block at a monotonic deadline, in every mode. Returns an id for cancel().
    std::uint64_t performAt(double monotonicDeadline, std::function<void()> block);
    void cancel(std::uint64_t id);

    void addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode);
    void addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
    void removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode);
    // Whether the source is on this loop in some mode.
    bool containsSource(const std::shared_ptr<RunLoopSource>& source) const;

    // Runs in `mode` until stop() or the monotonic deadline. Returns false when stopped.
    bool runMode(const RunLoopMode& mode, double monotonicDeadline);
    // Runs in the default mode until stop().
    void run();
    void stop();
    bool isRunning() const { return depth_ > 0; }

    // For tests and the scenario driver. Runs everything due within the next `seconds` of the
    // clock and ends with the clock exactly that far on: in virtual time at once (waiting only for
    // outside work), in real time by sleeping between deadlines.
    void runFor(double seconds, const RunLoopMode& mode = RunLoopDefaultMode);
    // Passes until `condition` holds or `realTimeoutSeconds` of real time have gone, sleeping in
    // short real-time slices for work from other threads or processes. Virtual time stands still
    // meanwhile: only what is already due runs, so a test waits for a hand-back without skipping
    // its timers. True when the condition held.
    bool runUntil(const std::function<bool()>& condition, double realTimeoutSeconds = 10);
    // Drops every timer, source and queued block (a fresh machine for the next test).
    void reset();
    // Runs at the end of every pass, in every mode, after the pass's work (where AppKit lays out,
    // draws and commits its windows). Wiring: kept over a reset. Main thread.
    void addPassObserver(std::function<void()> observer);

    // Outside work (see above): in flight on other threads, it will hand back to this loop. The
    // token from begin is handed to end.
    std::uint64_t beginOutsideWork();
    void endOutsideWork(std::uint64_t token);
    // How long virtual time waits for one piece of outside work, in real seconds (5 unless set).
    static double outsideWorkPatience();
    static void setOutsideWorkPatience(double seconds);
    // Any thread: whether outside work submitted within the patience is still in flight, so that
    // virtual time holds still.
    bool awaitsOutsideWork() const;

    // How far ahead of the clock virtual time moves to a deadline, in seconds (about 31 years).
    static constexpr double kVirtualHorizon = 1e9;

private:
    RunLoop();
    // Delayed blocks in the order they fall due, those of one deadline in the order they were queued:
    // a long timeline queues and pops in logarithmic time.
    using Scheduled = std::map<std::pair<double, std::uint64_t>, std::function<void()>>;
    struct TimerEntry {
        std::shared_ptr<RunLoopTimer> timer;
        std::set<RunLoopMode> modes;
    };
    struct SourceEntry {
        std::shared_ptr<RunLoopSource> source;
        std::set<RunLoopMode> modes;
    };

    static bool modeMatches(const std::set<RunLoopMode>& modes, const RunLoopMode& mode);
    // One pass: returns true when it did any work.
    bool pass(const RunLoopMode& mode);
    double nextDeadline(const RunLoopMode& mode);
    void wait(const RunLoopMode& mode, double seconds);
    void wake();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    Scheduled scheduled_;
    std::uint64_t nextId_ = 1;
    std::vector<TimerEntry> timers_;
    // Found by the source without walking them: a process with thousands of observers adds and
    // removes each in constant time.
    std::list<SourceEntry> sources_;
    std::unordered_map<const RunLoopSource*, std::list<SourceEntry>::iterator> sourceIndex_;
    std::vector<std::function<void()>> passObservers_;
    int depth_ = 0;
    bool stopRequested_ = false;
    int wakeFd_ = -1;
    // Outside work in flight: its token and when it was submitted (real time), oldest first.
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> outsideWork_;
    std::uint64_t nextOutsideToken_ = 1;
};

// Types that belong to the main thread call this at their entry points. Debug and sanitizer builds
// stop a caller on another thread there; release builds compile it away.
inline void assertMainThread() { assert(RunLoop::isMainThread() && "used off the main thread"); }

}  // namespace mac
