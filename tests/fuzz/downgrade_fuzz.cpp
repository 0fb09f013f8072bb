// Feeds arbitrary bytes to the downgrade as a current data file, with or without a kept 1.10 file
// beside it. The first input byte picks the kind (the corpus's convention: 0 and 5 a
// configuration, 1 and 3 an area file, 2 and 4 a node file) and whether a kept file follows; then
// two bytes give the current file's length and the rest is the kept file. Every input must be
// downgraded or refused with a reason, the same way twice. Built only with -DZUMGRADE_FUZZ=ON and
// clang (libFuzzer).
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "downgrade/downgraded_file.h"

namespace {

using namespace zumgrade;

constexpr FileKind kinds[] = {FileKind::config, FileKind::areas, FileKind::nodes,
                              FileKind::areas,  FileKind::nodes, FileKind::config};

// A file of `bytes` in memory, open for reading as the downgrade opens its files.
InputFile fileOf(std::span<const std::uint8_t> bytes)
{
    const int fd = memfd_create("downgrade-fuzz", 0);
    struct stat info{};
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0 || fstat(fd, &info) != 0) {
        std::abort();
    }
    InputFile file = readingFrom(fd, info);
    if (!file) {
        std::abort();
    }
    return file;
}

struct Downgraded {
    DowngradeOutcome outcome;
    std::vector<std::string> losses;
    std::string bytes;
};

Downgraded downgrade(FileKind kind, std::span<const std::uint8_t> current, const std::span<const std::uint8_t>* kept)
{
    const InputFile currentFile = fileOf(current);
    InputFile keptFile;
    if (kept != nullptr) {
        keptFile = fileOf(*kept);
    }
    Downgraded result;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) {
        std::abort();
    }
    result.outcome = downgradeFile(kind, currentFile, kept != nullptr ? &keptFile : nullptr, 'H', out,
                                   [&](const FieldLoss& loss) {
                                       result.losses.push_back(loss.record + '|' + loss.field + '|' + loss.value);
                                   });
    std::fclose(out);
    result.bytes.assign(buffer, size);
    std::free(buffer);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const FileKind kind = kinds[data[0] % 6];
    const bool withKept = data[0] / 6 % 2 != 0;
    std::span<const std::uint8_t> current(data + 1, size - 1);
    std::span<const std::uint8_t> kept;
    if (withKept) {
        const std::size_t length = current.size() >= 2 ? std::size_t{current[0]} | std::size_t{current[1]} << 8 : 0;
        current = current.subspan(std::min<std::size_t>(2, current.size()));
        const std::size_t split = std::min(length, current.size());
        kept = current.subspan(split);
        current = current.first(split);
    }

    const Downgraded first = downgrade(kind, current, withKept ? &kept : nullptr);
    const DowngradeOutcome& outcome = first.outcome;
    if (!outcome.read && outcome.read.reason().empty()) {
        std::abort();  // a refusal says why
    }
    if (outcome.written && !outcome.read) {
        std::abort();  // nothing counts as written from a file that was not read
    }
    if (outcome.losses != first.losses.size()) {
        std::abort();  // every loss is told
    }
    if (outcome.written && kind == FileKind::nodes && first.bytes.size() != outcome.records * 98) {
        std::abort();  // one old record of 98 bytes for each record written
    }
    const Downgraded second = downgrade(kind, current, withKept ? &kept : nullptr);
    if (second.bytes != first.bytes || second.losses != first.losses || second.outcome.written != outcome.written) {
        std::abort();  // the same input is downgraded the same way
    }
    return 0;
}
