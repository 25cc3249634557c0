#include "Dispatch/RunLoop.h"
#include "Dispatch/RunLoopStatistics.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "Dispatch/Clock.h"

namespace mac {

namespace {
std::atomic<double> longestWork{0};

// Runs one piece of the main loop's work and keeps the longest time any took.
template <class Work>
void timed(Work&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double longest = longestWork.load(std::memory_order_relaxed);
    while (took > longest && !longestWork.compare_exchange_weak(longest, took, std::memory_order_relaxed)) {
    }
}
}  // namespace

double RunLoopLongestWork() { return longestWork.load(); }
void RunLoopResetLongestWork() { longestWork = 0; }


namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
std::atomic<double> patience{5.0};
}  // namespace

std::shared_ptr<RunLoopSource> RunLoopSource::make(std::function<void()> perform) {
    return std::shared_ptr<RunLoopSource>(new RunLoopSource(-1, std::move(perform)));
}

std::shared_ptr<RunLoopSource> RunLoopSource::makeFileDescriptor(int fd, std::function<void()> onReadable) {
    return std::shared_ptr<RunLoopSource>(new RunLoopSource(fd, std::move(onReadable)));
}

void RunLoopSource::signal() {
    signalled_ = true;
    RunLoop::main().perform([] {});  // wakes the loop; the source performs on that pass
}

void RunLoopSource::invalidate() { valid_ = false; }

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // lives for the whole process
    return *loop;
}

// Linux numbers the main thread like the process.
bool RunLoop::isMainThread() { return gettid() == getpid(); }

RunLoop::RunLoop() { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void RunLoop::wake() {
    std::uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void RunLoop::perform(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(block));
    }
    wake();
}

std::uint64_t RunLoop::performAt(double deadline, std::function<void()> block) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        scheduled_.emplace(std::make_pair(deadline, id), std::move(block));
    }
    wake();
    return id;
}

void RunLoop::cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(scheduled_, [&](const auto& entry) { return entry.first.second == id; });
}

void RunLoop::addTimer(const std::shared_ptr<RunLoopTimer>& timer, const RunLoopMode& mode) {
    if (!timer) return;
    std::lock_guard lock(mutex_);
    for (auto& entry : timers_) {
        if (entry.timer == timer) {
            entry.modes.insert(mode);
            return;
        }
    }
    timers_.push_back({timer, {mode}});
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
    if (!source) return;
    std::lock_guard lock(mutex_);
    if (auto found = sourceIndex_.find(source.get()); found != sourceIndex_.end()) {
        found->second->modes.insert(mode);
        return;
    }
    sourceIndex_.emplace(source.get(), sources_.insert(sources_.end(), SourceEntry{source, {mode}}));
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, const RunLoopMode& mode) {
    std::lock_guard lock(mutex_);
    auto found = sourceIndex_.find(source.get());
    if (found == sourceIndex_.end()) return;
    found->second->modes.erase(mode);
    if (!found->second->modes.empty()) return;
    sources_.erase(found->second);
    sourceIndex_.erase(found);
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source) const {
    std::lock_guard lock(mutex_);
    return sourceIndex_.contains(source.get());
}

bool RunLoop::modeMatches(const std::set<RunLoopMode>& modes, const RunLoopMode& mode) {
    if (modes.count(mode)) return true;
    // The common modes are the default, event-tracking and modal-panel modes.
    return modes.count(RunLoopCommonModes) &&
           (mode == RunLoopDefaultMode || mode == EventTrackingRunLoopMode || mode == ModalPanelRunLoopMode);
}

bool RunLoop::pass(const RunLoopMode& mode) {
    bool worked = false;
    double now = Clock::monotonic();

    // Blocks posted so far; blocks they post run on the next pass.
    std::deque<std::function<void()>> posted;
    std::vector<std::function<void()>> due;
    std::vector<std::shared_ptr<RunLoopTimer>> dueTimers;
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        auto split = scheduled_.upper_bound({now, std::numeric_limits<std::uint64_t>::max()});
        for (auto it = scheduled_.begin(); it != split; ++it) due.push_back(std::move(it->second));
        scheduled_.erase(scheduled_.begin(), split);
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const TimerEntry& e) { return !e.timer->isValid(); }),
                      timers_.end());
        for (const auto& entry : timers_)
            if (modeMatches(entry.modes, mode) && entry.timer->nextFireTime() <= now) dueTimers.push_back(entry.timer);
        for (auto it = sources_.begin(); it != sources_.end();) {
            if (it->source->isValid()) {
                ++it;
                continue;
            }
            sourceIndex_.erase(it->source.get());
            it = sources_.erase(it);
        }
        for (const auto& entry : sources_)
            if (modeMatches(entry.modes, mode)) sources.push_back(entry.source);
    }
    if (wakeFd_ >= 0) {
        std::uint64_t drained;
        [[maybe_unused]] auto n = read(wakeFd_, &drained, sizeof drained);
    }

    for (auto& block : posted) {
        timed(block);
        worked = true;
    }
    for (auto& block : due) {
        timed(block);
        worked = true;
    }
    std::stable_sort(dueTimers.begin(), dueTimers.end(),
                     [](const auto& a, const auto& b) { return a->nextFireTime() < b->nextFireTime(); });
    for (auto& timer : dueTimers) {
        timed([&] { timer->fireOnSchedule(now); });
        worked = true;
    }

    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<RunLoopSource>> fdSources;
    for (auto& source : sources) {
        if (source->fd_ >= 0) {
            fds.push_back({source->fd_, POLLIN, 0});
            fdSources.push_back(source);
        } else if (source->signalled_.exchange(false) && source->isValid()) {
            timed(source->perform_);
            worked = true;
        }
    }
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents && fdSources[i]->isValid()) {
                timed(fdSources[i]->perform_);
                worked = true;
            }
        }
    }
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = passObservers_;
    }
    timed([&] {
        for (const auto& observer : observers) observer();
    });
    return worked;
}

void RunLoop::addPassObserver(std::function<void()> observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    passObservers_.push_back(std::move(observer));
}

double RunLoop::nextDeadline(const RunLoopMode& mode) {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) return Clock::monotonic();
    double next = kForever;
    if (!scheduled_.empty()) next = scheduled_.begin()->first.first;
    for (const auto& entry : timers_)
        if (entry.timer->isValid() && modeMatches(entry.modes, mode)) next = std::min(next, entry.timer->nextFireTime());
    for (const auto& entry : sources_)
        if (entry.source->signalled_ && modeMatches(entry.modes, mode)) return Clock::monotonic();
    return next;
}

void RunLoop::wait(const RunLoopMode& mode, double seconds) {
    std::vector<pollfd> fds;
    if (wakeFd_ >= 0) fds.push_back({wakeFd_, POLLIN, 0});
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : sources_)
            if (entry.source->fd_ >= 0 && entry.source->isValid() && modeMatches(entry.modes, mode))
                fds.push_back({entry.source->fd_, POLLIN, 0});
    }
    int timeoutMs = seconds == kForever ? -1 : static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 86400000.0) + 0.999);
    poll(fds.data(), fds.size(), timeoutMs);
}

bool RunLoop::runMode(const RunLoopMode& mode, double deadline) {
    assertMainThread();
    {
        std::lock_guard lock(mutex_);
        ++depth_;
        stopRequested_ = false;
    }
    bool stopped = false;
    for (;;) {
        bool worked = pass(mode);
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                stopped = true;
                break;
            }
        }
        if (worked) continue;
        double now = Clock::monotonic();
        if (now >= deadline) break;
        double next = std::min(nextDeadline(mode), deadline);
        if (Clock::isVirtual()) {
            if (awaitsOutsideWork()) {
                // Work on other threads will hand back here; wait for it in real time.
                wait(mode, 0.05);
            } else if (next == kForever || next - now > kVirtualHorizon) {
                // Nothing due within reach: what comes now comes from outside.
                wait(mode, 0.0);
                if (!pass(mode)) break;
            } else {
                Clock::advanceTo(next);
            }
        } else {
            wait(mode, next - now);
        }
    }
    std::lock_guard lock(mutex_);
    --depth_;
    return !stopped;
}

void RunLoop::run() {
    while (runMode(RunLoopDefaultMode, kForever)) {
        // Returns only when stopped. In virtual time a loop with nothing due within reach returns
        // at once; it sleeps until something wakes it (a block, a deadline queued, outside work
        // ending, a source with input).
        if (Clock::isVirtual()) wait(RunLoopDefaultMode, kForever);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

void RunLoop::runFor(double seconds, const RunLoopMode& mode) {
    double end = Clock::monotonic() + seconds;
    runMode(mode, end);
    Clock::advanceTo(end);
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double realTimeoutSeconds) {
    assertMainThread();
    auto realEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    const RunLoopMode mode = RunLoopDefaultMode;
    {
        std::lock_guard lock(mutex_);
        ++depth_;
    }
    bool satisfied = false;
    for (;;) {
        if (condition()) {
            satisfied = true;
            break;
        }
        if (pass(mode)) continue;
        if (condition()) {
            satisfied = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= realEnd) break;
        double next = nextDeadline(mode);
        double realLeft = std::chrono::duration<double>(realEnd - std::chrono::steady_clock::now()).count();
        double waitFor = Clock::isVirtual() ? std::min(0.01, realLeft) : std::min({next - Clock::monotonic(), 0.01, realLeft});
        wait(mode, std::max(0.0, waitFor));
    }
    std::lock_guard lock(mutex_);
    --depth_;
    stopRequested_ = false;
    return satisfied;
}

void RunLoop::reset() {
    std::deque<std::function<void()>> posted;
    Scheduled scheduled;
    std::vector<TimerEntry> timers;
    std::list<SourceEntry> sources;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        scheduled.swap(scheduled_);
        timers.swap(timers_);
        sources.swap(sources_);
        sourceIndex_.clear();
        stopRequested_ = false;
    }
    // A reset ends what the loop ran as the end of a process does: its timers are invalidated, so
    // they let go of their targets (a timer and a target that hold each other go too). Released
    // outside the lock: invalidations and destructors may post again.
    for (auto& entry : timers) entry.timer->invalidate();
}

std::uint64_t RunLoop::beginOutsideWork() {
    std::lock_guard lock(mutex_);
    std::uint64_t token = nextOutsideToken_++;
    outsideWork_.emplace(token, std::chrono::steady_clock::now());
    return token;
}

void RunLoop::endOutsideWork(std::uint64_t token) {
    {
        std::lock_guard lock(mutex_);
        outsideWork_.erase(token);
    }
    wake();
}

bool RunLoop::awaitsOutsideWork() const {
    std::lock_guard lock(mutex_);
    if (outsideWork_.empty()) return false;
    // Tokens grow with submission: the last piece is the youngest.
    auto youngest = outsideWork_.rbegin()->second;
    return std::chrono::steady_clock::now() - youngest < std::chrono::duration<double>(patience.load());
}

double RunLoop::outsideWorkPatience() { return patience; }

void RunLoop::setOutsideWorkPatience(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0) patience = seconds;
}

}  // namespace mac
