#pragma once

// Any C library header defines the macros that tell which C library this is; <malloc.h> and the
// call below are glibc's.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tallivo {

// Each thread that allocates (network, answer reading, QML loading) would otherwise get an arena
// of its own, and what a large answer freed stays spread over them instead of being reused. Call
// first thing in main().
inline void limitAllocatorArenas() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace tallivo
