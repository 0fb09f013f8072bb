// Opening data files for reading, by case-blind name, as RAII handles.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/input_damage.h"
#include "platform/outcome.h"

namespace zumgrade {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// A stream that is closed when it goes out of scope. For streams that were written to, close them
// through AtomicFileWriter instead, where the result of closing is checked.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A data file open for binary reading. Its stream reads through the platform's file-system door
// and keeps the reason of the first read that failed, so that a failure is never taken for the
// end of the file: a reader stops at the end of the stream, then asks readOutcome().
class InputFile {
public:
    InputFile() = default;
    InputFile(InputFile&&) noexcept = default;
    InputFile& operator=(InputFile&& other) noexcept
    {
        stream_.reset();  // closed while the source it reads through still lives
        source_ = std::move(other.source_);
        buffer_ = std::move(other.buffer_);
        stream_ = std::move(other.stream_);
        openOutcome_ = std::move(other.openOutcome_);
        attributes_ = other.attributes_;
        identity_ = other.identity_;
        size_ = other.size_;
        return *this;
    }
    ~InputFile() = default;  // members go in reverse order: the stream before its source

    explicit operator bool() const { return stream_ != nullptr; }
    std::FILE* get() const { return stream_.get(); }

    // Why the file could not be opened; success once it is open.
    const Outcome& openOutcome() const { return openOutcome_; }
    // Success unless a read failed; then the system's reason for the first failure.
    Outcome readOutcome() const;

    // Reads up to `size` bytes from where the stream stands straight into `buffer`, without
    // passing them through the stream's buffer (whatever that holds still comes first), for
    // readers of large pieces. Fewer bytes only at the end of the file or when a read fails
    // (readOutcome() then tells why). The stream reads on from there.
    std::size_t readStraight(void* buffer, std::size_t size) const;
    // Reads up to `size` bytes at `offset` into `buffer`, leaving the stream where it stands; may
    // be called from several threads at once. Fewer bytes only at the end of the file or when a
    // read fails (readOutcome() then tells why).
    std::size_t readAt(void* buffer, std::size_t size, std::uint64_t offset) const;
    // The mode, owner and group of the file that was opened, symlinks followed.
    const FileAttributes& attributes() const { return attributes_; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Which file was opened: the same device and inode number mean the same file.
    const FileIdentity& identity() const { return identity_; }

private:
    friend InputFile openForReading(std::string_view name);
    friend InputFile openFileForReading(const std::string& path);
    friend InputFile readingFrom(int fd, const struct stat& info);

    struct Source {
        int fd = -1;
        std::atomic<int> firstError = 0;  // set once, by whichever thread's read fails first

        void noteFailure(int error);
    };
    static ssize_t readFromSource(void* cookie, char* buffer, size_t size);
    static int seekSource(void* cookie, off64_t* position, int whence);
    static int closeSource(void* cookie);

    std::unique_ptr<Source> source_;  // outlives the stream, which reads through it
    std::unique_ptr<char[]> buffer_;  // the stream's buffer, which outlives it too
    FilePtr stream_;
    Outcome openOutcome_ = Outcome::failure(ENOENT);
    FileAttributes attributes_;
    FileIdentity identity_;
    std::uint64_t size_ = 0;
};

// What became of reading a data file: success, or why it could not be read whole; once it was
// open, the mode, owner and group of the file read, for the new file that takes its place; and
// what the reader found damaged but still converted.
struct ReadReport {
    Outcome outcome;
    std::optional<FileAttributes> source;
    InputDamage damage;
};

// Opens an existing regular file for binary reading, whatever the case of its name. Not open
// (openOutcome() tells why) when no file matches, when two names match that differ only in case,
// when the file is not a regular file once symlinks are followed (refused before it is opened),
// when it cannot be opened, or when the directory cannot be read to look for it.
InputFile openForReading(std::string_view name);

// As openForReading, for the exact name `path`, without a look at other cases of it.
InputFile openFileForReading(const std::string& path);

// Takes over `fd`, open for reading the regular file that `info` (its fstat) describes, for a
// caller that opened and looked at the file itself. The descriptor is closed with the InputFile,
// also when the stream cannot be made (openOutcome() then tells why).
InputFile readingFrom(int fd, const struct stat& info);

// The size of the regular file `name`, found whatever the case of its name, for planning the work
// on it; 0 when there is no such file.
std::uint64_t dataFileSize(std::string_view name);

// Opens the data file `name` and hands it with its size to `read(file, size, damage)`, which
// gives what it kept of it and notes in `damage` what it found damaged. `report` tells how the
// reading went: the reason the file could not be opened or read whole (nothing is kept then), or,
// once it was open, the file's attributes and the damage. Running out of memory counts as a
// failure to read.
template <typename Read>
auto readDataFile(std::string_view name, ReadReport& report, Read read)
{
    using Kept = decltype(read(nullptr, std::uint64_t{}, report.damage));
    const InputFile in = openForReading(name);
    if (!in) {
        report = {in.openOutcome(), std::nullopt, {}};
        return Kept{};
    }
    report.source = in.attributes();
    try {
        InputDamage damage;
        Kept kept = read(in.get(), in.size(), damage);
        report.outcome = in.readOutcome();
        if (!report.outcome) {
            return Kept{};
        }
        report.damage = damage;
        return kept;
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return Kept{};
    }
}

// How many bytes a regular file still holds behind the stream's position, for sizing memory up
// front; 0 when that cannot be told (a pipe, a device). The stream does not move.
std::size_t bytesLeftIn(std::FILE* file);

// Every whole item of type T that the stream still holds, read in large blocks; bytes at the end
// that do not make up a whole item are dropped. T is a file image (a byte, a record).
template <typename T>
std::vector<T> readWholeFile(std::FILE* file)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // What the file's size promises is read straight into place; whatever more comes (a file
    // that grew, a stream of unknown size) is read in blocks behind it.
    std::vector<T> items(bytesLeftIn(file) / sizeof(T));
    items.resize(std::fread(items.data(), sizeof(T), items.size(), file));
    constexpr std::size_t blockItems = std::max<std::size_t>(1, (std::size_t{1} << 18) / sizeof(T));
    std::vector<T> block(blockItems);
    for (std::size_t got = blockItems; got == blockItems;) {
        got = std::fread(block.data(), sizeof(T), block.size(), file);
        items.insert(items.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return items;
}

}  // namespace zumgrade
