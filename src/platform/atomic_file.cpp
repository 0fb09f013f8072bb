#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/case_blind_names.h"
#include "platform/file_system.h"
#include "platform/no_replace_rename.h"
#include "platform/path_parts.h"
#include "platform/progress_line.h"
#include "platform/temporary_names.h"

namespace zumgrade {
namespace {

std::string directoryOf(const std::string& path)
{
    const std::string_view directory = splitPath(path).directory;
    return directory.empty() ? std::string(".") : std::string(directory);
}

// The permissions a plain fopen would give a new file: 0666 less the process's umask.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes a change of names in `dir` durable.
int syncDirectory(const std::string& dir)
{
    const int fd = fs::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return errno;
    }
    const int result = fs::syncDirectory(fd) == 0 ? 0 : errno;
    fs::close(fd);
    // Some file systems cannot sync a directory; that is no failure of the write.
    return (result == EINVAL || result == ENOTSUP) ? 0 : result;
}

// The file systems that cannot make an unnamed temporary file answer so.
bool unnamedNotOffered(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

std::function<void(const OwnerNotKept&)>& ownerNotKeptListener()
{
    static std::function<void(const OwnerNotKept&)> listener;
    return listener;
}

}  // namespace

class AtomicFileWriter::Writeback {
public:
    explicit Writeback(int fd) : fd_(fd), thread_([this] { run(); }) {}
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;
    // Waits for the request in progress, if any; the ones not yet begun are dropped.
    ~Writeback()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Asks for the writeback of the file's first `bytes`.
    void request(off_t bytes)
    {
        {
            const std::lock_guard lock(mutex_);
            requested_ = bytes;
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        off_t done = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || requested_ > done; });
            if (stopping_) {
                return;
            }
            const off_t upTo = requested_;
            lock.unlock();
            fs::startWriteback(fd_, done, upTo - done);
            done = upTo;
            lock.lock();
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    off_t requested_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

ssize_t AtomicFileWriter::writeToSink(void* cookie, const char* data, size_t size)
{
    auto* sink = static_cast<Sink*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = fs::write(sink->fd, data + done, size - done);
        if (n <= 0) {
            if (sink->firstError == 0) {
                sink->firstError = n < 0 ? errno : EIO;
            }
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
        sink->written += n;
        noteDataBytes(static_cast<std::uint64_t>(n));
    }
    return static_cast<ssize_t>(done);
}

int AtomicFileWriter::closeSink(void* cookie)
{
    auto* sink = static_cast<Sink*>(cookie);
    const int result = fs::close(sink->fd);
    sink->fd = -1;
    if (result != 0 && sink->firstError == 0) {
        sink->firstError = errno;
    }
    return result;
}

AtomicFileWriter::AtomicFileWriter(std::string_view finalName, const std::optional<FileAttributes>& like, FinalName standing)
    : like_(like)
{
    const ResolvedName resolved = resolveCaseBlind(finalName);
    if (resolved.lookup == NameLookup::ambiguous) {
        fail(EEXIST);
        return;
    }
    finalName_ = resolved.name;
    replacing_ = resolved.lookup == NameLookup::found && standing == FinalName::replacesWhatStands;

    // An unnamed temporary can only be linked to a free name, which is what a new file needs.
    // It is linked through /proc, so without /proc the named form is taken.
    if (!replacing_ && access("/proc/self/fd", X_OK) == 0) {
        sink_.fd = fs::openUnnamed(directoryOf(finalName_).c_str());
        if (sink_.fd >= 0) {
            unnamed_ = true;
        } else if (!unnamedNotOffered(errno)) {
            fail(errno);
            return;
        }
    }
    for (int attempt = 0; sink_.fd < 0 && attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(finalName_);
        sink_.fd = fs::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (sink_.fd >= 0) {
            tempName_ = name;
        } else if (errno != EEXIST) {
            fail(errno);
            return;
        }
    }
    if (sink_.fd < 0) {
        fail(EEXIST);
        return;
    }
    stream_ = fopencookie(&sink_, "wb", cookie_io_functions_t{nullptr, writeToSink, nullptr, closeSink});
    if (stream_ == nullptr) {
        fail(errno);
        fs::close(sink_.fd);
        sink_.fd = -1;
        discard();
        return;
    }
    // A buffer for the writers that write field by field (the stream's own would be a few KB
    // whatever size is asked for). Blocks larger than it go to the file straight from the
    // caller's memory, without a copy into it.
    constexpr std::size_t bufferSize = std::size_t{64} << 10;
    buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::setvbuf(stream_, buffer_.get(), _IOFBF, bufferSize);
}

void listenForOwnerNotKept(std::function<void(const OwnerNotKept&)> listener)
{
    ownerNotKeptListener() = std::move(listener);
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

Outcome AtomicFileWriter::outcome() const
{
    if (failure_.ok() && sink_.firstError != 0) {
        return Outcome::failure(sink_.firstError);
    }
    return failure_;
}

void AtomicFileWriter::fail(int err)
{
    if (failure_.ok()) {
        failure_ = Outcome::failure(err);
    }
}

void AtomicFileWriter::abandon()
{
    discard();
    if (outcome().ok()) {
        fail(ECANCELED);
    }
}

void AtomicFileWriter::discard()
{
    writeback_.reset();  // before its file is closed
    if (stream_ != nullptr) {
        std::fclose(stream_);  // an unnamed temporary vanishes with its last descriptor
        stream_ = nullptr;
    }
    if (!tempName_.empty()) {
        fs::unlink(tempName_.c_str());
        tempName_.clear();
    }
}

// Owner and group first, then the mode, which a change of owner may otherwise alter.
bool AtomicFileWriter::giveAttributes()
{
    if (!like_) {
        if (fs::changeMode(sink_.fd, newFileMode()) != 0) {
            fail(errno);
            return false;
        }
        return true;
    }
    const bool ownerKept = fs::changeOwner(sink_.fd, like_->owner, like_->group) == 0;
    bool groupKept = ownerKept;
    if (!ownerKept) {
        const int err = errno;
        groupKept = fs::changeOwner(sink_.fd, static_cast<uid_t>(-1), like_->group) == 0;
        struct stat now{};
        fstat(sink_.fd, &now);
        if (const auto& listener = ownerNotKeptListener()) {
            listener(OwnerNotKept{finalName_, groupKept, *like_, now.st_uid, now.st_gid, Outcome::failure(err)});
        }
    }
    // The permission bits only: a data file is never set-user-id, set-group-id or sticky, whatever
    // the file it replaces was (a symlink may lend the mode of any file).
    if (fs::changeMode(sink_.fd, like_->mode & 0777) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

// Gives the complete temporary the final name. An unnamed one is linked (which never replaces),
// then its descriptor closed; a named one is closed first, then moved.
bool AtomicFileWriter::putInPlace()
{
    if (unnamed_) {
        if (fs::linkUnnamed(sink_.fd, finalName_.c_str()) != 0) {
            fail(errno);
            return false;
        }
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed) {
            fail(sink_.firstError);
            fs::unlink(finalName_.c_str());
            return false;
        }
        return true;
    }
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) {
        fail(sink_.firstError);
        return false;
    }
    if (replacing_) {
        if (fs::rename(tempName_.c_str(), finalName_.c_str()) != 0) {
            fail(errno);
            return false;
        }
    } else if (const Outcome moved = moveWithoutReplacing(tempName_, finalName_); !moved) {
        fail(moved.errorNumber());
        return false;
    }
    tempName_.clear();
    return true;
}

void AtomicFileWriter::startWriteback()
{
    if (stream_ == nullptr || std::fflush(stream_) != 0) {
        return;  // the failure is kept by the sink and shows in outcome()
    }
    // Asked for in steps of a few MB: smaller ones cost more calls than they save.
    constexpr off_t writebackStep = off_t{4} << 20;
    if (sink_.written - writebackFrom_ >= writebackStep) {
        if (writeback_ == nullptr) {
            writeback_ = std::make_unique<Writeback>(sink_.fd);
        }
        writeback_->request(sink_.written);
        writebackFrom_ = sink_.written;
    }
}

Outcome AtomicFileWriter::commit()
{
    if (stream_ == nullptr || !outcome().ok()) {
        fail(sink_.firstError != 0 ? sink_.firstError : EBADF);
        discard();
        return outcome();
    }
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) {
        fail(sink_.firstError);
        discard();
        return outcome();
    }
    if (!giveAttributes()) {
        discard();
        return outcome();
    }
    writeback_.reset();  // the fsync does the rest
    if (fs::syncFile(sink_.fd) != 0) {
        fail(errno);
        discard();
        return outcome();
    }
    if (!putInPlace()) {
        discard();
        return outcome();
    }
    if (const int err = syncDirectory(directoryOf(finalName_)); err != 0) {
        // The name may not last: take it away again, so that a failure leaves no file behind.
        // (A replaced file cannot be brought back; it is only replaced when it stood there first.)
        fail(err);
        if (!replacing_) {
            fs::unlink(finalName_.c_str());
        }
        return outcome();
    }
    return Outcome::success();
}

}  // namespace zumgrade
