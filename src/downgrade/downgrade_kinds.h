// The downgrade of each kind of data file, for downgradeFile (see downgraded_file.h for what each
// argument means).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <utility>

#include "downgrade/downgraded_file.h"
#include "platform/data_file.h"
#include "platform/outcome.h"

namespace zumgrade {

DowngradeOutcome downgradeConfigFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                     const LossSink& lost, const std::function<void()>& afterBlock);

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock);

// How the area file is read: in chunks of about `chunkBytes` (whose output makes a block). A file
// of more than one chunk has its kept file's index made on a thread of its own meanwhile, while
// the areas of each chunk are downgraded in parts at once, their output and losses waiting for
// the index in about `mostWaitingBytes` at the most (with none, the first chunk waits for it); a
// smaller file is read on the calling thread, the kept file first. Tests lower the sizes to take
// the first way with small files. Chunks that wait while the index is made take processors and
// fresh memory from the node file's downgrade alongside, which made the whole downgrade slower
// at 10^6 nodes: by default none waits.
struct AreaChunking {
    std::size_t chunkBytes = std::size_t{1} << 20;
    std::size_t mostWaitingBytes = 0;
};

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock,
                                   const AreaChunking& chunking);

DowngradeOutcome downgradeNodeFile(const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                                   std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock);

// The outcome that `work(outcome)` fills in: running out of memory on the way is a failure to read,
// and then nothing counts as written.
template <typename Work>
DowngradeOutcome outcomeOf(Work&& work)
{
    DowngradeOutcome outcome;
    try {
        work(outcome);
    } catch (const std::bad_alloc&) {
        outcome.read = notEnoughMemory();
        outcome.written = false;
    }
    return outcome;
}

// What `read(file)` keeps of the kept file, when there is one; nothing when there is none, or
// when reading it fails (`outcome.read` then tells why).
template <typename Read>
auto readKeptFile(const InputFile* kept, Read&& read, DowngradeOutcome& outcome)
{
    using Kept = decltype(read(*kept));
    if (kept == nullptr) {
        return Kept{};
    }
    Kept fields = read(*kept);
    outcome.read = kept->readOutcome();
    return outcome.read ? std::move(fields) : Kept{};
}

// Once the current file has been read to its end: whether the reading failed, and else whether
// all the output went to the stream.
template <typename Output>
void finishDowngrade(const InputFile& current, Output& output, DowngradeOutcome& outcome)
{
    outcome.read = current.readOutcome();
    outcome.written = outcome.read && output.finish();
}

}  // namespace zumgrade
