// The log call's cost through the macro, as callers write it (values built at the call): with
// logging off it must be no more than the switch test; with logging on, building the values,
// formatting, and the write, either kept in memory (capture) or handed to syslog.
#include <benchmark/benchmark.h>

#include "Foundation/NSBundle.h"
#include "KZLog.h"
#include "OSLog/LogSink.h"
#include "Sim/Machine.h"

namespace {

// Keeps captured entries from piling up over millions of iterations.
constexpr int kClearEvery = 4096;

void setUp(bool on, bool capture, bool more, int osMajor) {
    mac::sim::Machine::shared().setOSVersion({osMajor, 0, 0});
    mac::LogSink::setCapturing(capture);
    mac::LogSink::clearCaptured();
    kz::KZ_LOG_RELEASE = on;
    kz::KZ_LOG_MORE = more;
}

void tearDown() {
    kz::KZ_LOG_RELEASE = false;
    kz::KZ_LOG_MORE = false;
    mac::LogSink::clearCaptured();
    mac::LogSink::setCapturing(false);
}

void runLogCalls(benchmark::State& state) {
    int written = 0;
    for (auto _ : state) {
        KZLOG(kz::KZLogStyle::default_(), "window activated",
              mac::Dictionary{{"app", "Safari"}, {"windowNumber", 4711}, {"frame", mac::Array{0, 25, 1440, 875}}, {"minimized", false}});
        if (++written == kClearEvery) {
            mac::LogSink::clearCaptured();
            written = 0;
        }
    }
}

void runTextLogCalls(benchmark::State& state) {
    std::string name = "Safari";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        KZLOG(kz::KZLogStyle::default_(), "getWindows start", name);
    }
}

// With logging off neither the text nor the dictionary is built.
void BM_KZLogOff(benchmark::State& state, void (*calls)(benchmark::State&)) {
    setUp(false, true, false, 15);
    calls(state);
    tearDown();
}
BENCHMARK_CAPTURE(BM_KZLogOff, text, runTextLogCalls);
BENCHMARK_CAPTURE(BM_KZLogOff, dictionary, runLogCalls);

// Arguments: OS major version (26 unified log, 15 classic log), suffix on.
void BM_KZLogCaptured(benchmark::State& state) {
    setUp(true, true, state.range(1) != 0, static_cast<int>(state.range(0)));
    runLogCalls(state);
    tearDown();
}
BENCHMARK(BM_KZLogCaptured)->Args({15, 0})->Args({15, 1})->Args({26, 0})->Args({26, 1});

void BM_KZLogToSyslog(benchmark::State& state) {
    setUp(true, false, false, 15);
    runLogCalls(state);
    tearDown();
}
BENCHMARK(BM_KZLogToSyslog);
}  // namespace
