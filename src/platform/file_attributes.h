// What a new data file takes over from the old file it replaces.
#pragma once

#include <sys/types.h>

namespace zumgrade {

struct FileAttributes {
    mode_t mode = 0;  // permission bits, and the set-id and sticky bits
    uid_t owner = 0;
    gid_t group = 0;
};

// Which file a name or a descriptor stands for: two with the same device and inode number are
// one file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

}  // namespace zumgrade
