#pragma once

namespace engine {

// Asks the cache to fetch the line holding `address`. A hint only: it changes no result and
// never faults. Frames over many small heap objects wait on memory, not on arithmetic; asking
// a few objects ahead overlaps their loads.
inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace engine
