#pragma once

#include <cstddef>
#include <functional>

namespace mac::test {

// Bytes of heap blocks the process holds now, as the allocator in use counts them: the sanitizers'
// allocator in a sanitizer build (freed blocks waiting in quarantine are not counted), glibc's arenas
// of every thread otherwise. Comparing two readings shows what a stretch of work kept.
std::size_t HeapBytesInUse();

// The most heap held above the start while `work` runs, as a thread that reads the counter over and
// over meanwhile sees it: a peak that lasts a moment may fall between two readings.
std::size_t PeakHeapBytesDuring(const std::function<void()>& work);

// The process's resident set in bytes, from the kernel; 0 when it cannot be read.
std::size_t ResidentBytes();

}  // namespace mac::test
