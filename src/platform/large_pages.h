// Asking the system for large memory pages where a big block is filled once and read at random.
#pragma once

#include <cstddef>

namespace zumgrade {

// Advises the system to back the whole 2 MB pages inside [data, data + bytes) with large pages,
// which saves a page fault per 4 KB as the block is filled and a miss of the address cache per
// random read. Only advice: nothing fails, and small blocks are left as they are.
void preferLargePages(const void* data, std::size_t bytes);

}  // namespace zumgrade
