#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/case_blind_names.h"

namespace zumgrade {
namespace {

// Moves `from` to `to` unless `to` exists. Where the kernel or the file system refuses the atomic
// no-replace flag, a hard link does the same job atomically (link fails when the target exists);
// where the file system has no hard links either, we check and then rename.
bool moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) {
            return true;
        }
        unlink(to.c_str());  // leave both names as they were
        return false;
    }
    if (errno == EEXIST) {
        return false;
    }
    struct stat ignored;
    if (lstat(to.c_str(), &ignored) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) {
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool renameNoReplace(std::string_view from, std::string_view to, std::string* actualFrom)
{
    const ResolvedName source = resolveCaseBlind(from);
    if (source.lookup != NameLookup::found) {
        errno = source.lookup == NameLookup::notFound ? ENOENT : EEXIST;
        return false;
    }
    const ResolvedName target = resolveCaseBlind(to);
    // Any existing case variant of the target refuses the rename: on a case-blind file system it
    // would be the same file.
    if (target.lookup != NameLookup::notFound) {
        errno = EEXIST;
        return false;
    }
    if (!moveWithoutReplacing(source.name, std::string(to))) {
        return false;
    }
    if (actualFrom != nullptr) {
        *actualFrom = source.name;
    }
    return true;
}

}  // namespace zumgrade
