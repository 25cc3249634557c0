#pragma once

namespace mac {

// The longest single piece of work the main run loop has done since the last reset: one block,
// delayed block, timer or source, or the end-of-pass observers together (where windows lay out,
// draw and commit), in real seconds. For benchmarks; tests assert no timings.
double RunLoopLongestWork();
void RunLoopResetLongestWork();

}  // namespace mac
