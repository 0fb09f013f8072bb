// An open directory stream that closes itself.
#pragma once

#include <dirent.h>

#include <memory>

#include "platform/file_system.h"

namespace zumgrade {

struct DirectoryCloser {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};

using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// Opens `path` for reading its entries (through the file-system door, fs::readDirectory reads
// them); empty when it cannot be opened (errno tells why).
inline DirectoryHandle openDirectory(const char* path)
{
    return DirectoryHandle(fs::openDirectory(path));
}

}  // namespace zumgrade
