// What a new data file takes over from the old file it replaces.
#pragma once

#include <sys/types.h>

namespace zumgrade {

struct FileAttributes {
    mode_t mode = 0;  // permission bits, and the set-id and sticky bits
    uid_t owner = 0;
    gid_t group = 0;
};

}  // namespace zumgrade
