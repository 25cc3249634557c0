// Large but honest input stays fast: settings files of many keys (read as the defaults read them),
// dictionaries of many keys, and long scenario timelines. Each figure should grow about linearly
// with the size (n log n for the timeline).
#include <benchmark/benchmark.h>

#include <string>

#include "Dispatch/Clock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/PropertyList.h"
#include "Scenario/Scenario.h"

namespace {

mac::Dictionary manyKeys(std::int64_t count) {
    mac::Dictionary d;
    for (std::int64_t i = 0; i < count; ++i) d.set("key" + std::to_string(i), i);
    return d;
}

void readSettingsFile(benchmark::State& state, mac::PropertyList::Format format) {
    auto bytes = *mac::PropertyList::serialize(mac::Value(manyKeys(state.range(0))), format);
    for (auto _ : state) benchmark::DoNotOptimize(mac::PropertyList::parse(bytes));
    state.SetComplexityN(state.range(0));
}

void BM_ReadXMLSettings(benchmark::State& state) { readSettingsFile(state, mac::PropertyList::Format::xml); }
BENCHMARK(BM_ReadXMLSettings)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadBinarySettings(benchmark::State& state) { readSettingsFile(state, mac::PropertyList::Format::binary); }
BENCHMARK(BM_ReadBinarySettings)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DictionaryBuildAndFindEveryKey(benchmark::State& state) {
    for (auto _ : state) {
        mac::Dictionary d = manyKeys(state.range(0));
        for (std::int64_t i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(d.find("key" + std::to_string(i)));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DictionaryBuildAndFindEveryKey)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ScheduleAndRunTimeline(benchmark::State& state) {
    std::string json = R"({"timeline": [)";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        json += std::string(i ? "," : "") + R"({"at": )" + std::to_string(i * 0.001) + R"(, "type": "flagsChanged", "modifierFlags": 0})";
    json += "]}";
    auto scenario = *mac::sim::Scenario::parse(json);
    mac::Clock::useVirtualTime(0);
    for (auto _ : state) {
        scenario.scheduleTimeline(nullptr);
        mac::RunLoop::main().runFor(static_cast<double>(state.range(0)) * 0.001 + 1);
    }
    mac::Clock::useRealTime();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleAndRunTimeline)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
