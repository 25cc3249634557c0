#include "Main/Reporter.h"

#include <atomic>
#include <cstdio>

#include "Dispatch/Clock.h"

namespace zorvo {

namespace {
std::atomic<bool> enabled{false};
std::atomic<double> startTime{0};
}  // namespace

void Reporter::start() {
    startTime = mac::Clock::monotonic();
    enabled = true;
}

bool Reporter::isEnabled() { return enabled; }

void Reporter::print(const std::string& text) {
    if (!enabled) return;
    // Flushed at once: a watcher reading through a pipe sees each line as it happens.
    std::printf("[zorvo] %7.3fs  %s\n", mac::Clock::monotonic() - startTime, text.c_str());
    std::fflush(stdout);
}

}  // namespace zorvo
