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
    if (n < 0 && source->firstError == 0) {
        source->firstError = errno;
    }
    if (n > 0) {
        noteDataBytes(static_cast<std::uint64_t>(n));
    }
    return n;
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
    return source_ == nullptr || source_->firstError == 0 ? Outcome::success() : Outcome::failure(source_->firstError);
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
    file.attributes_ = {info.st_mode & 07777, info.st_uid, info.st_gid};
    file.identity_ = {info.st_dev, info.st_ino};
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    file.source_ = std::make_unique<InputFile::Source>();
    file.source_->fd = fd;
    file.stream_.reset(fopencookie(file.source_.get(), "rb",
                                   cookie_io_functions_t{InputFile::readFromSource, nullptr, nullptr, InputFile::closeSource}));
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
    struct stat info{};
    const long position = std::ftell(file);
    const int fd = fileno(file);  // -1 for a stream of ours, which reads through a cookie
    if (position < 0 || fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= position) {
        return 0;
    }
    return static_cast<std::size_t>(info.st_size - position);
}

}  // namespace zumgrade
