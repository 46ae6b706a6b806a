#pragma once

// Any C library header defines the macros that tell which C library this is; <malloc.h> and the
// call below are glibc's.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tallivo {

// Call first thing in main(). Blocks from 128 KiB up (pieces of an answer, a list while it
// grows) are mapped on their own and given back when freed. By default glibc raises that limit to
// the largest such block freed so far, after which those blocks come from the heap and leave holes
// between the records that a long list keeps.
inline void tuneAllocator() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace tallivo
