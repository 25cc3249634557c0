#pragma once

#include <cstddef>

namespace mac::test {

// The bytes this process holds allocated on the heap right now, as its allocator counts them (the
// sanitizers' allocator in sanitizer builds, glibc's otherwise). Freed memory kept aside by the
// allocator does not count, so a figure that comes back down shows nothing held on to.
std::size_t HeapBytesInUse();

}  // namespace mac::test
