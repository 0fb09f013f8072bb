#include "platform/no_replace_rename.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/case_blind_names.h"
#include "platform/directory_updates.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"

namespace zumgrade {

Outcome moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (fs::renameNoReplace(from.c_str(), to.c_str()) == 0) {
        return Outcome::success();
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return Outcome::failure(errno);
    }
    if (fs::link(from.c_str(), to.c_str()) == 0) {
        // The new name is made to last before the old one goes: a power loss may keep a later
        // change of the directory and lose an earlier one, and the unlink alone would lose the file.
        const std::string_view directory = splitPath(to).directory;
        const Outcome synced = syncDirectory(directory.empty() ? "." : std::string(directory));
        if (synced || synced.errorNumber() == EINVAL || synced.errorNumber() == ENOTSUP) {
            if (fs::unlink(from.c_str()) == 0) {
                return Outcome::success();
            }
        }
        const int err = synced ? errno : synced.errorNumber();
        fs::unlink(to.c_str());  // leave both names as they were
        return Outcome::failure(err);
    }
    if (errno == EEXIST) {
        return Outcome::failure(EEXIST);
    }
    // No hard links here. Another run could only slip in between the check and the rename if it
    // ignored the directory lock that every run holds.
    struct stat ignored;
    if (fs::lstat(to.c_str(), &ignored) == 0) {
        return Outcome::failure(EEXIST);
    }
    if (errno != ENOENT) {
        return Outcome::failure(errno);
    }
    return fs::rename(from.c_str(), to.c_str()) == 0 ? Outcome::success() : Outcome::failure(errno);
}

Outcome identityOf(const std::string& path, FileIdentity& identity)
{
    struct stat info;
    if (fs::lstat(path.c_str(), &info) != 0) {
        return Outcome::failure(errno);
    }
    identity = {info.st_dev, info.st_ino};
    return Outcome::success();
}

Outcome oneFile(const std::string& a, const std::string& b, bool& same)
{
    FileIdentity first;
    FileIdentity second;
    Outcome outcome = identityOf(a, first);
    if (outcome) {
        outcome = identityOf(b, second);
    }
    same = outcome && first == second;
    return outcome;
}

namespace {

Outcome rename(std::string_view from, std::string_view to, std::string* actualFrom, bool regularOnly)
{
    const ResolvedName source = resolveCaseBlind(from);
    if (source.lookup != NameLookup::found) {
        return Outcome::failure(source.lookup == NameLookup::notFound ? ENOENT : EEXIST);
    }
    if (regularOnly) {
        struct stat info;
        if (fs::stat(source.name.c_str(), &info) != 0) {
            return Outcome::failure(errno);
        }
        if (!S_ISREG(info.st_mode)) {
            return Outcome::failure(EINVAL, "Not a regular file");
        }
    }
    // Any existing case variant of the target refuses the rename: on a case-blind file system it
    // would be the same file.
    if (resolveCaseBlind(to).lookup != NameLookup::notFound) {
        return Outcome::failure(EEXIST);
    }
    Outcome moved = moveWithoutReplacing(source.name, std::string(to));
    if (moved && actualFrom != nullptr) {
        *actualFrom = source.name;
    }
    return moved;
}

}  // namespace

Outcome renameNoReplace(std::string_view from, std::string_view to, std::string* actualFrom)
{
    return rename(from, to, actualFrom, false);
}

Outcome renameRegularFile(std::string_view from, std::string_view to, std::string* actualFrom)
{
    return rename(from, to, actualFrom, true);
}

}  // namespace zumgrade
