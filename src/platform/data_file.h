// Opening data files for reading, by case-blind name, as RAII handles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zumgrade {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// A stream that is closed when it goes out of scope. For streams that were written to, close them
// through AtomicFileWriter instead, where the result of closing is checked.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for binary reading, whatever the case of its name. Null when no file
// matches, when two names match that differ only in case, or when it cannot be opened.
FilePtr openForReading(std::string_view name);

// How many bytes a regular file still holds behind the stream's position, for sizing memory up
// front; 0 when that cannot be told (a pipe, a device). The stream does not move.
std::size_t bytesLeftIn(std::FILE* file);

// Every whole item of type T that the stream still holds, read in large blocks; bytes at the end
// that do not make up a whole item are dropped. T is a file image (a byte, a record).
template <typename T>
std::vector<T> readWholeFile(std::FILE* file)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // What the file's size promises is read straight into place; whatever more comes (a file
    // that grew, a stream of unknown size) is read in blocks behind it.
    std::vector<T> items(bytesLeftIn(file) / sizeof(T));
    items.resize(std::fread(items.data(), sizeof(T), items.size(), file));
    constexpr std::size_t blockItems = std::max<std::size_t>(1, (std::size_t{1} << 18) / sizeof(T));
    std::vector<T> block(blockItems);
    for (std::size_t got = blockItems; got == blockItems;) {
        got = std::fread(block.data(), sizeof(T), block.size(), file);
        items.insert(items.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return items;
}

}  // namespace zumgrade
