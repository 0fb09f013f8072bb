// Reading the rest of a data file into memory at once.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace zumgrade {

// Every whole item of type T that the stream still holds, read in large blocks; bytes that do not
// make up a whole item at the end are dropped. T is a file image (a byte, a record).
template <typename T>
std::vector<T> readWholeFile(std::FILE* file)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<T> items;

    // When the file's size is known, the vector is sized once instead of growing (and copying
    // itself) step by step. Asking the size does not move the stream.
    struct stat info{};
    const long position = std::ftell(file);
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0 && info.st_size > position) {
        items.reserve(static_cast<std::size_t>(info.st_size - position) / sizeof(T));
    }

    // Read through a block of its own, so that the vector's memory is written only once.
    constexpr std::size_t blockItems = std::max<std::size_t>(1, (std::size_t{1} << 18) / sizeof(T));
    std::vector<T> block(blockItems);
    std::size_t got = 0;
    do {
        got = std::fread(block.data(), sizeof(T), block.size(), file);
        items.insert(items.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    } while (got == block.size());
    return items;
}

}  // namespace zumgrade
