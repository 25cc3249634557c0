#pragma once

// A fuzz target's entry: ZORVO_FUZZ_TARGET(Name) { ...data, size... }.
// Built for libFuzzer (scripts/fuzz.sh), every target is a program of its own and this is
// libFuzzer's entry point. Built for the test command, every target lives in one replay program
// (FuzzReplay.cpp), which runs the target named on its command line over the corpus files given.
#include <cstddef>
#include <cstdint>

#ifdef ZORVO_FUZZ_REPLAY
namespace fuzz {
using TargetEntry = int (*)(const std::uint8_t* data, std::size_t size);
// Records a target under its name; true, so it can initialise a static.
bool registerTarget(const char* name, TargetEntry entry);
}  // namespace fuzz
#define ZORVO_FUZZ_TARGET(name)                                                                            \
    static int name##FuzzTarget(const std::uint8_t* data, std::size_t size);                                \
    [[maybe_unused]] static const bool name##FuzzTargetRegistered = ::fuzz::registerTarget(#name, name##FuzzTarget); \
    static int name##FuzzTarget(const std::uint8_t* data, std::size_t size)
#else
#define ZORVO_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif
