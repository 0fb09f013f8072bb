#include "util/move_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/drive_map.h"
#include "platform/no_replace_rename.h"
#include "util/characters.h"
#include "util/system_services.h"

namespace zumgrade {
namespace {

constexpr std::size_t moveBufferSize = 5120;

char driveOf(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' ? toUpperAscii(path[0]) : currentDriveLetter();
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first{};
    struct stat second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Flushes a written file to disk and closes it; false when any step fails.
bool closeWritten(FilePtr file)
{
    const bool flushed = std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    return std::fclose(file.release()) == 0 && flushed;
}

// The one failure of a move that reads ENOSPC: every other one is told with a number of its own.
Outcome outOfDriveSpace()
{
    return Outcome::failure(ENOSPC, "Out of drive space on target drive");
}

// A failure of any other step; a system's ENOSPC there (a full drive seen only as the copy is
// completed on disk) is no failed write during the copy, so it is told as an I/O error.
Outcome notMoved(int error)
{
    return Outcome::failure(error == ENOSPC ? EIO : error);
}

enum class ExistingTarget { replace, refuse };

// Copies the file `from` to `to` and deletes `from`; on failure `from` is as it was.
Outcome copyAndDelete(const std::string& from, const std::string& to, ExistingTarget existing)
{
    const ResolvedName source = resolveCaseBlind(from);
    const ResolvedName target = resolveCaseBlind(to);
    if (source.lookup != NameLookup::found || target.lookup == NameLookup::ambiguous) {
        return notMoved(source.lookup == NameLookup::notFound ? ENOENT : EEXIST);
    }
    if (target.lookup == NameLookup::found && (existing == ExistingTarget::refuse || sameFile(source.name, target.name))) {
        return notMoved(EEXIST);
    }

    // The buffers are declared before the files so that they outlive them.
    std::vector<char> readBuffer(moveBufferSize);
    std::vector<char> writeBuffer(moveBufferSize);
    FilePtr in(std::fopen(source.name.c_str(), "rb"));
    if (!in) {
        return notMoved(errno);
    }
    FilePtr out(std::fopen(target.name.c_str(), existing == ExistingTarget::replace ? "wb" : "wbx"));
    if (!out) {
        return notMoved(errno);
    }
    std::setvbuf(in.get(), readBuffer.data(), _IOFBF, moveBufferSize);
    std::setvbuf(out.get(), writeBuffer.data(), _IOFBF, moveBufferSize);

    std::vector<char> chunk(moveBufferSize);
    std::size_t got = 0;
    do {
        got = std::fread(chunk.data(), 1, chunk.size(), in.get());
        if (std::fwrite(chunk.data(), 1, got, out.get()) != got) {
            out.reset();
            in.reset();
            std::remove(target.name.c_str());
            return outOfDriveSpace();
        }
    } while (got == chunk.size());

    const bool readToEnd = std::feof(in.get()) != 0 && std::ferror(in.get()) == 0;
    in.reset();
    const bool written = closeWritten(std::move(out));
    const int writeError = errno;
    Outcome done = Outcome::success();
    if (!readToEnd) {
        done = notMoved(EIO);
    } else if (!written) {
        done = notMoved(writeError);
    } else if (std::remove(source.name.c_str()) != 0) {
        done = notMoved(errno);
    }
    if (!done) {
        std::remove(target.name.c_str());
    }
    return done;
}

}  // namespace

Outcome tryMoveFile(std::string_view source, std::string_view target)
{
    const auto from = hostPath(source);
    const auto to = hostPath(target);
    if (!from || !to) {
        return notMoved(ENOENT);
    }
    if (driveOf(source) != driveOf(target)) {
        return copyAndDelete(*from, *to, ExistingTarget::replace);
    }
    const Outcome renamed = renameNoReplace(*from, *to);
    if (renamed) {
        return renamed;
    }
    // One drive may span several host file systems, between which nothing can be renamed.
    return renamed.errorNumber() == EXDEV ? copyAndDelete(*from, *to, ExistingTarget::refuse)
                                          : notMoved(renamed.errorNumber());
}

bool targetDriveFull(const Outcome& moved)
{
    return moved.errorNumber() == ENOSPC;
}

int moveFile(std::string_view source, std::string_view target)
{
    return tryMoveFile(source, target).ok() ? 1 : 0;
}

}  // namespace zumgrade
