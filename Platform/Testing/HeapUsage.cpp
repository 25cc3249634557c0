#include "Testing/HeapUsage.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZORVO_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVO_SANITIZER_ALLOCATOR 1
#endif

#ifdef ZORVO_SANITIZER_ALLOCATOR
// The sanitizers' runtime exports it; not every compiler ships the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace mac::test {

std::size_t HeapBytesInUse() {
#ifdef ZORVO_SANITIZER_ALLOCATOR
    // The sanitizer replaces malloc, so glibc's counters would stay at zero.
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    // Small blocks in the arenas plus the large ones glibc maps on their own.
    return info.uordblks + info.hblkhd;
#endif
}

std::size_t PeakHeapBytesDuring(const std::function<void()>& work) {
    const std::size_t start = HeapBytesInUse();
    std::atomic<std::size_t> peak{start};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            std::size_t now = HeapBytesInUse();
            if (now > peak) peak = now;
            std::this_thread::yield();
        }
    });
    work();
    done = true;
    sampler.join();
    return peak - start;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace mac::test
