// A limit on the address space of a child process, to see how a program copes with too little
// memory.
#pragma once

#include <sys/resource.h>

namespace zumgrade::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSpaceCanBeLimited = false;  // the sanitizer's shadow memory needs terabytes
#elif defined(__has_feature)
inline constexpr bool addressSpaceCanBeLimited = !__has_feature(address_sanitizer);
#else
inline constexpr bool addressSpaceCanBeLimited = true;
#endif

// For RunOptions::inChild: limits the child's address space to `bytes`.
inline void limitAddressSpace(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace zumgrade::test
