#pragma once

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
