#include "Testing/HeapBytes.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZORVO_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef ZORVO_SANITIZER_ALLOCATOR
// The sanitizers' allocator counts what is in use (not what it keeps aside to catch late uses);
// declared here since not every compiler ships the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace mac::test {

std::size_t HeapBytesInUse() {
#ifdef ZORVO_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // in the arenas, and mapped on their own
#endif
}

}  // namespace mac::test
