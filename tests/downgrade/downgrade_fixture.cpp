/*
 * Runs the upgrade and the downgrade on byte vectors, so that tests can compare whole files
 * without handling streams themselves. The input bytes are written to fixed names in the current
 * directory and opened again as real files, while the output is gathered in memory. Both downgrade
 * entry points share one helper, which opens the inputs, collects the reported losses and counts
 * the finished blocks; they differ only in the function they hand to it. Since the names are
 * fixed, each call replaces the input files of the one before, and callers need a directory they
 * may write in.
 */
#include "downgrade/downgrade_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "nodes/old_node_database.h"
#include "platform/data_file.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

// A stream that gathers what is written to it into memory.
class MemoryOutput {
public:
    MemoryOutput() : stream_(open_memstream(&data_, &size_))
    {
        if (stream_ == nullptr) {
            throw std::runtime_error("open_memstream failed");
        }
    }
    ~MemoryOutput()
    {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
        std::free(data_);
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    std::FILE* get() const { return stream_; }

    FileBytes take()
    {
        // Closing flushes the stream and brings data_ and size_ up to date, so it must come before
        // the copy. The null then keeps the destructor from closing again, while the buffer is
        // still freed there. Call this once only.
        std::fclose(stream_);
        stream_ = nullptr;
        return FileBytes(data_, data_ + size_);
    }

private:
    // Declared before stream_ because members are initialised in this order: open_memstream gets
    // the addresses of both, and initialisers running after it would overwrite what it stored.
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

InputFile openBytes(const std::string& name, const FileBytes& bytes)
{
    // A new file each time: writing over one cut to length 0 makes some file systems write it out
    // at once.
    std::remove(name.c_str());
    writeFileBytes(name, bytes);
    InputFile file = openFileForReading(name);
    if (!file) {
        throw std::runtime_error("cannot open " + name);
    }
    return file;
}

// What `downgrade(current, kept, out, lost, afterBlock)` gives for the files `current` and `kept`.
template <typename Downgrade>
Downgraded downgradeWith(const FileBytes& current, const FileBytes* kept, Downgrade&& downgrade)
{
    const InputFile currentFile = openBytes("downgrade.current", current);
    // Stays unopened without a kept file; the downgrade then gets a null pointer, which differs
    // from a kept file of no bytes.
    InputFile keptFile;
    if (kept != nullptr) {
        keptFile = openBytes("downgrade.kept", *kept);
    }
    Downgraded result;
    MemoryOutput out;
    result.outcome = downgrade(
        currentFile, kept != nullptr ? &keptFile : nullptr, out.get(),
        [&](const FieldLoss& loss) { result.losses.push_back(loss); }, [&] { ++result.blocks; });
    result.bytes = out.take();
    return result;
}

}  // namespace

// Only nodes use the flavour. An empty result for a config means that its version did not fit or
// the write failed.
FileBytes upgradeBytes(FileKind kind, const FileBytes& old, std::uint8_t flavour)
{
    const InputFile in = openBytes("upgrade.in", old);
    MemoryOutput out;
    switch (kind) {
    case FileKind::config: {
        ConfigRecord config;
        if (!readOldConfigFile(in.get(), config).versionFits || !writeConfigTo(config, out.get())) {
            return {};
        }
        break;
    }
    case FileKind::areas: {
        OldAreaSet areas = readOldAreaSet(in.get(), in.size());
        // The writer below gets the set already sorted, so the output follows the sorted order and
        // not that of the old file.
        sortOldAreaSet(areas);
        (void)writeConvertedAreas(areas, out.get());
        break;
    }
    case FileKind::nodes: {
        OldNodeSet nodes = readOldNodeSet(in.get(), in.size());
        sortOldNodeSet(nodes);
        (void)writeConvertedNodes(nodes, flavour, out.get());
        break;
    }
    }
    return out.take();
}

Downgraded downgradeBytes(FileKind kind, const FileBytes& current, const FileBytes* kept, std::uint8_t flavour)
{
    return downgradeWith(current, kept, [&](const InputFile& in, const InputFile* keptFile, std::FILE* out,
                                            const LossSink& lost, const std::function<void()>& afterBlock) {
        return downgradeFile(kind, in, keptFile, flavour, out, lost, afterBlock);
    });
}

Downgraded downgradeAreaBytes(const FileBytes& current, const FileBytes* kept, const AreaChunking& chunking)
{
    return downgradeWith(current, kept, [&](const InputFile& in, const InputFile* keptFile, std::FILE* out,
                                            const LossSink& lost, const std::function<void()>& afterBlock) {
        return downgradeAreaFile(in, keptFile, out, lost, afterBlock, chunking);
    });
}

std::vector<std::string> lossNames(const std::vector<FieldLoss>& losses)
{
    std::vector<std::string> names;
    for (const FieldLoss& loss : losses) {
        names.push_back(loss.record + "|" + loss.field);
    }
    return names;
}

// Gives "record|field|value" for each loss in the order reported, so comparing two lists also
// compares their order.
std::vector<std::string> lossTexts(const std::vector<FieldLoss>& losses)
{
    std::vector<std::string> texts;
    for (const FieldLoss& loss : losses) {
        texts.push_back(loss.record + "|" + loss.field + "|" + loss.value);
    }
    return texts;
}

}  // namespace zumgrade::test
