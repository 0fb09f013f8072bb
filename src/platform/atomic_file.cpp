#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/case_blind_names.h"

namespace zumgrade {
namespace {

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The permissions a plain fopen would give a new file: 0666 less the process's umask.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename of a file in `dir` durable.
int syncDirectory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int result = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // Some file systems cannot sync a directory; that is no failure of the write.
    return (result == EINVAL || result == ENOTSUP) ? 0 : result;
}

}  // namespace

ssize_t AtomicFileWriter::writeToSink(void* cookie, const char* data, size_t size)
{
    auto* sink = static_cast<Sink*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(sink->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (sink->firstError == 0) {
                sink->firstError = n < 0 ? errno : EIO;
            }
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int AtomicFileWriter::closeSink(void* cookie)
{
    auto* sink = static_cast<Sink*>(cookie);
    const int result = close(sink->fd);
    sink->fd = -1;
    if (result != 0 && sink->firstError == 0) {
        sink->firstError = errno;
    }
    return result;
}

AtomicFileWriter::AtomicFileWriter(std::string_view finalName)
{
    const ResolvedName resolved = resolveCaseBlind(finalName);
    if (resolved.lookup == NameLookup::ambiguous) {
        fail(EEXIST);
        return;
    }
    finalName_ = resolved.name;

    const auto slash = finalName_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : finalName_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? finalName_ : finalName_.substr(slash + 1);
    std::string pattern = dir + "." + base + ".tmp-XXXXXX";
    sink_.fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (sink_.fd < 0) {
        fail(errno);
        return;
    }
    tempName_ = pattern;
    if (fchmod(sink_.fd, newFileMode()) != 0) {
        fail(errno);
        close(sink_.fd);
        discard();
        return;
    }
    stream_ = fopencookie(&sink_, "wb", cookie_io_functions_t{nullptr, writeToSink, nullptr, closeSink});
    if (stream_ == nullptr) {
        fail(errno);
        close(sink_.fd);
        discard();
        return;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

std::string AtomicFileWriter::error() const
{
    if (error_.empty() && sink_.firstError != 0) {
        return std::strerror(sink_.firstError);
    }
    return error_;
}

void AtomicFileWriter::fail(int err)
{
    if (error_.empty()) {
        error_ = std::strerror(err != 0 ? err : EIO);
    }
}

void AtomicFileWriter::discard()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!tempName_.empty()) {
        unlink(tempName_.c_str());
        tempName_.clear();
    }
}

bool AtomicFileWriter::commit()
{
    if (stream_ == nullptr || !error().empty()) {
        fail(sink_.firstError != 0 ? sink_.firstError : EBADF);
        discard();
        return false;
    }
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (flushed && fsync(sink_.fd) != 0) {
        fail(errno);
    }
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        fail(sink_.firstError);
    }
    if (!error_.empty()) {
        discard();
        return false;
    }
    if (std::rename(tempName_.c_str(), finalName_.c_str()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    tempName_.clear();
    if (const int err = syncDirectory(directoryOf(finalName_)); err != 0) {
        fail(err);
        return false;
    }
    return true;
}

}  // namespace zumgrade
