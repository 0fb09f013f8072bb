// The least work any conversion must do: the run's own file steps, with the new files' bytes
// already in hand.
//
// Usage: zumgrade_write_bound [--start-writeback] [--downgrade] NEW_FILE...
//        (run in a directory holding ZUMEK.CFG/.ARE/.NOD)
//
// Before it starts the work it maps the given files (the new files that the conversion made from
// the same data set) into memory. Then it does what the program does with its files and nothing
// else: it moves the three old files aside with the program's own renames, and writes each given
// file, under its base name and in the order given, through the writer the program uses. It reads
// and converts nothing meanwhile. With --downgrade the files are moved aside under the
// downgrade's kept names (ZUMEK.C22 and the like), as the downgrade moves the current files. At the end it releases the mappings and writes to descriptor 3,
// when open, how long mapping and releasing took ("MAP_NS RELEASE_NS\n"), so that a caller timing
// the whole process can leave both out.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "platform/atomic_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A whole file mapped read-only, its pages loaded at once.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) : name_(path.substr(path.rfind('/') + 1))
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) {
            error_ = std::strerror(errno);
        } else if (info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (data == MAP_FAILED) {
                error_ = std::strerror(errno);
                size_ = 0;
            } else {
                data_ = data;
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    ~MappedFile() { release(); }
    MappedFile(MappedFile&& other) noexcept
        : name_(std::move(other.name_)), data_(other.data_), size_(other.size_), error_(std::move(other.error_))
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile& operator=(MappedFile&&) = delete;

    void release()
    {
        if (data_ != nullptr) {
            munmap(data_, size_);
            data_ = nullptr;
        }
    }

    const std::string& name() const { return name_; }
    const void* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& error() const { return error_; }

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

// The same steps as the program's three file writers (configuration, areas, nodes): open the
// writer, write the content to its stream, commit. Keep this in step with them. With
// `startWriteback` the disk is also asked to start writing as the blocks go out, as the program
// does for its large files; without it the final fsync does all the waiting.
bool writeLikeTheProgram(const MappedFile& file, bool startWriteback)
{
    zumgrade::AtomicFileWriter writer(file.name());
    if (!writer.ok()) {
        std::fprintf(stderr, "zumgrade_write_bound: cannot write %s: %s\n", file.name().c_str(), writer.error().c_str());
        return false;
    }
    // All at once, or in blocks of 1 MB with the disk's writeback started between them as the
    // area and node writers do.
    const std::size_t blockBytes = startWriteback ? std::size_t{1} << 20 : std::max<std::size_t>(file.size(), 1);
    const auto* bytes = static_cast<const unsigned char*>(file.data());
    bool written = true;
    for (std::size_t at = 0; written && at < file.size(); at += blockBytes) {
        const std::size_t count = std::min(blockBytes, file.size() - at);
        written = std::fwrite(bytes + at, 1, count, writer.stream()) == count;
        if (startWriteback) {
            writer.startWriteback();
        }
    }
    if (!written || !writer.commit()) {
        std::fprintf(stderr, "zumgrade_write_bound: cannot write %s: %s\n", file.name().c_str(), writer.error().c_str());
        return false;
    }
    return true;
}

long long nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    bool startWriteback = false;
    bool downgrade = false;
    bool known = true;
    for (; known && first < argc && argv[first][0] == '-'; ++first) {
        const bool writeback = std::strcmp(argv[first], "--start-writeback") == 0;
        const bool back = std::strcmp(argv[first], "--downgrade") == 0;
        known = writeback || back;
        startWriteback = startWriteback || writeback;
        downgrade = downgrade || back;
    }
    if (!known || argc <= first) {
        std::fprintf(stderr, "usage: zumgrade_write_bound [--start-writeback] [--downgrade] NEW_FILE...\n");
        return 2;
    }

    const auto mapStart = Clock::now();
    std::vector<MappedFile> files;
    for (int i = first; i < argc; ++i) {
        files.emplace_back(argv[i]);
        if (!files.back().error().empty()) {
            std::fprintf(stderr, "zumgrade_write_bound: cannot read %s: %s\n", argv[i], files.back().error().c_str());
            return 2;
        }
    }
    const long long mapNs = nanosecondsSince(mapStart);

    // The work itself: what the program does to the disk, with the bytes ready.
    if (!zumgrade::moveFilesAside(downgrade ? zumgrade::downgradeDirection : zumgrade::upgradeDirection)) {
        return 1;
    }
    for (const MappedFile& file : files) {
        if (!writeLikeTheProgram(file, startWriteback)) {
            return 3;
        }
    }

    const auto releaseStart = Clock::now();
    files.clear();
    const long long releaseNs = nanosecondsSince(releaseStart);
    char report[64];
    const int length = std::snprintf(report, sizeof report, "%lld %lld\n", mapNs, releaseNs);
    if (write(3, report, static_cast<std::size_t>(length)) < 0) {
        // Nobody listens on descriptor 3 when run by hand; the work is done all the same.
    }
    return 0;
}
