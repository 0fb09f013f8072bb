#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/case_blind_names.h"
#include "platform/file_system.h"
#include "platform/progress_line.h"

namespace zumgrade {

ssize_t InputFile::readFromSource(void* cookie, char* buffer, size_t size)
{
    auto* source = static_cast<Source*>(cookie);
    const ssize_t n = fs::read(source->fd, buffer, size);
    if (n < 0) {
        source->noteFailure(errno);
    }
    if (n > 0) {
        noteDataBytes(static_cast<std::uint64_t>(n));
    }
    return n;
}

void InputFile::Source::noteFailure(int error)
{
    int none = 0;
    firstError.compare_exchange_strong(none, error);
}

// Moves the descriptor's position, for a rewind or a reader's look at the stream's length.
int InputFile::seekSource(void* cookie, off64_t* position, int whence)
{
    const off64_t moved = lseek64(static_cast<Source*>(cookie)->fd, *position, whence);
    if (moved < 0) {
        return -1;
    }
    *position = moved;
    return 0;
}

int InputFile::closeSource(void* cookie)
{
    auto* source = static_cast<Source*>(cookie);
    const int result = fs::close(source->fd);
    source->fd = -1;
    return result;
}

Outcome InputFile::readOutcome() const
{
    const int error = source_ == nullptr ? 0 : source_->firstError.load();
    return error == 0 ? Outcome::success() : Outcome::failure(error);
}

std::size_t InputFile::readStraight(void* buffer, std::size_t size) const
{
    // Flushing an input stream on a seekable file lets go of what it holds buffered and puts the
    // descriptor where the stream stands; should that fail, the bytes are read as a stream.
    if (std::fflush(stream_.get()) != 0) {
        return std::fread(buffer, 1, size, stream_.get());
    }
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = readFromSource(source_.get(), bytes + done, size - done);
        if (n <= 0) {
            break;  // the end, or a failure that readFromSource noted
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t InputFile::readAt(void* buffer, std::size_t size, std::uint64_t offset) const
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = fs::readAt(source_->fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            source_->noteFailure(errno);
        }
        if (n <= 0) {
            break;
        }
        noteDataBytes(static_cast<std::uint64_t>(n));
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t dataFileSize(std::string_view name)
{
    const ResolvedName resolved = resolveCaseBlind(name);
    struct stat info;
    if (resolved.lookup != NameLookup::found || stat(resolved.name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

InputFile openForReading(std::string_view name)
{
    const ResolvedName resolved = resolveCaseBlind(name);
    if (resolved.lookup != NameLookup::found) {
        InputFile file;
        file.openOutcome_ = !resolved.listing ? resolved.listing
                                              : Outcome::failure(resolved.lookup == NameLookup::notFound ? ENOENT : EEXIST);
        return file;
    }
    return openFileForReading(resolved.name);
}

InputFile openFileForReading(const std::string& path)
{
    InputFile file;
    // A FIFO would hang the open, a device never end: only a regular file is opened at all.
    struct stat info;
    if (fs::stat(path.c_str(), &info) != 0) {
        file.openOutcome_ = Outcome::failure(errno);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.openOutcome_ = Outcome::failure(EINVAL, "Not a regular file");
        return file;
    }
    // O_NONBLOCK keeps the open from hanging should a FIFO have taken the name since; what was
    // opened is checked again below. Reads of a regular file do not heed the flag.
    const int fd = fs::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.openOutcome_ = Outcome::failure(errno);
        return file;
    }
    if (fs::fstat(fd, &info) != 0) {
        file.openOutcome_ = Outcome::failure(errno);
        fs::close(fd);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.openOutcome_ = Outcome::failure(EINVAL, "Not a regular file");
        fs::close(fd);
        return file;
    }
    return readingFrom(fd, info);
}

InputFile readingFrom(int fd, const struct stat& info)
{
    InputFile file;
    file.attributes_ = {info.st_mode & 07777, info.st_uid, info.st_gid};
    file.identity_ = {info.st_dev, info.st_ino};
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    file.source_ = std::make_unique<InputFile::Source>();
    file.source_->fd = fd;
    file.stream_.reset(fopencookie(file.source_.get(), "rb",
                                   cookie_io_functions_t{InputFile::readFromSource, nullptr, InputFile::seekSource,
                                                         InputFile::closeSource}));
    if (file.stream_ == nullptr) {
        file.openOutcome_ = Outcome::failure(errno);
        fs::close(fd);
        file.source_.reset();
        return file;
    }
    // A buffer for the readers that read field by field (the stream's own would be a few KB
    // whatever size is asked for). Reads larger than it go straight into the caller's memory.
    constexpr std::size_t bufferSize = std::size_t{64} << 10;
    file.buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::setvbuf(file.stream_.get(), file.buffer_.get(), _IOFBF, bufferSize);
    file.openOutcome_ = Outcome::success();
    return file;
}

std::size_t bytesLeftIn(std::FILE* file)
{
    const off_t position = ftello(file);
    if (position < 0) {
        return 0;
    }
    off_t size = 0;
    if (const int fd = fileno(file); fd >= 0) {
        struct stat info{};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            return 0;
        }
        size = info.st_size;
    } else {
        // A stream of InputFile reads through a cookie and has no descriptor to look at; it is
        // open on a regular file, whose end its seek finds.
        if (fseeko(file, 0, SEEK_END) != 0) {
            return 0;
        }
        size = ftello(file);
        if (fseeko(file, position, SEEK_SET) != 0) {
            return 0;
        }
    }
    return size > position ? static_cast<std::size_t>(size - position) : 0;
}

}  // namespace zumgrade
