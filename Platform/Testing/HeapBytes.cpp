#include "Testing/HeapBytes.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/allocator_interface.h>
#define ZORVO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ZORVO_SANITIZER_ALLOCATOR 1
#endif
#endif

#include <malloc.h>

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
