// An open directory stream that closes itself, and a walk over its entries that tells failures.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <memory>

#include "platform/file_system.h"
#include "platform/outcome.h"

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

// Hands every entry of the directory `path` to `visit`, "." and ".." included. The reason the
// directory could not be opened, or a readdir that failed part-way; success once every entry
// was seen.
template <typename Visit>
Outcome readEntries(const char* path, Visit visit)
{
    const DirectoryHandle dir = openDirectory(path);
    if (!dir) {
        return Outcome::failure(errno);
    }
    for (;;) {
        errno = 0;  // readdir tells its end from its failure only by errno
        const dirent* entry = fs::readDirectory(dir.get());
        if (entry == nullptr) {
            return errno == 0 ? Outcome::success() : Outcome::failure(errno);
        }
        visit(*entry);
    }
}

}  // namespace zumgrade
