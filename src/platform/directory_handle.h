// An open directory stream that closes itself.
#pragma once

#include <dirent.h>

#include <memory>

namespace zumgrade {

struct DirectoryCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};

using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// Opens `path` for reading its entries; empty when it cannot be opened (errno tells why).
inline DirectoryHandle openDirectory(const char* path)
{
    return DirectoryHandle(opendir(path));
}

}  // namespace zumgrade
