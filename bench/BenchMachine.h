#pragma once

#include <chrono>

#include "Sim/Machine.h"

// What the benchmarks that run the tool in-process share: a fresh simulated machine with the tool on
// it, and its end.
namespace zorvo::bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to);

// A fresh machine on virtual time: a root folder of its own, the console user, the tool's bundle as
// the main bundle and its process in front, the Accessibility and Screen Recording permissions
// granted.
void bootMachine();
// Stops the switcher controller, drops what the run loop and the global queues hold, resets the
// machine and goes back to real time.
void shutDownMachine();

// The benchmarks' application number `index` (com.example.App<index>, in /Applications), and its
// window number `index`: a 640 × 400 document, each a little off the one before.
mac::sim::Process exampleApplication(int index);
mac::sim::Window exampleWindow(std::int32_t ownerPid, int index);

}  // namespace zorvo::bench
