#include "driver/converted_image.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

// A stream that writes into memory; what was written is there once the stream is closed.
class MemoryStream {
public:
    MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
    ~MemoryStream()
    {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
        std::free(data_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* get() const { return stream_; }

    // Closes the stream and hands over its bytes; nothing when a write or the close failed.
    std::optional<std::vector<std::uint8_t>> close(bool written)
    {
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!written || !closed) {
            return std::nullopt;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data_);
        return std::vector<std::uint8_t>(bytes, bytes + size_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

// Counts what a block of the conversion added to `out` towards this thread's progress.
auto countBlocks(std::FILE* out)
{
    return [out, counted = 0L]() mutable {
        const long at = std::ftell(out);
        if (at > counted) {
            noteDataBytes(static_cast<std::uint64_t>(at - counted));
            counted = at;
        }
    };
}

// The conversion and the writer's stream form, one file kind at a time; `config` receives the
// configuration converted. The stages go to this thread's progress task, if it has one.
bool convertInto(FileKind kind, std::FILE* in, std::FILE* out, std::uint8_t flavour, ConfigRecord& config)
{
    switch (kind) {
    case FileKind::config: return readOldConfigFile(in, config).versionFits && writeConfigTo(config, out);
    // The run's own conversion, so that the bytes compared are the ones the run writes.
    case FileKind::areas: {
        OldAreaSet areas = readOldAreaSet(in, 0);
        progressStage("sorting");
        sortOldAreaSet(areas);
        progressStage("converting");
        return writeConvertedAreas(areas, out, countBlocks(out));
    }
    case FileKind::nodes: {
        OldNodeSet nodes = readOldNodeSet(in, 0);
        progressStage("sorting");
        sortOldNodeSet(nodes);
        progressStage("converting", nodes.places.size() * sizeof(NodeRecord));
        return writeConvertedNodes(nodes, flavour, out, countBlocks(out));
    }
    }
    return false;
}

// The bytes of the conversion; `config` receives the configuration converted, when it is one.
std::optional<FileBytes> convertToBytes(FileKind kind, const InputFile& old, std::uint8_t flavour, ConfigRecord& config)
{
    try {
        MemoryStream out;
        if (out.get() == nullptr) {
            return std::nullopt;
        }
        const bool written = convertInto(kind, old.get(), out.get(), flavour, config);
        if (!old.readOutcome()) {
            return std::nullopt;
        }
        return out.close(written);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

ConvertedConfig convertConfigInMemory(const InputFile& old)
{
    ConvertedConfig converted;
    converted.bytes = convertToBytes(FileKind::config, old, 0, converted.record);
    return converted;
}

std::optional<FileBytes> convertInMemory(FileKind kind, const InputFile& old, std::uint8_t flavour)
{
    ConfigRecord config;
    return convertToBytes(kind, old, flavour, config);
}

std::uint8_t flavourOfConversion(const std::string& keptConfig)
{
    const InputFile kept = openForReading(keptConfig);
    return kept ? configuredFlavour(convertConfigInMemory(kept).record) : 0;
}

bool isConversionOf(const std::string& newFile, const std::string& keptFile, FileKind kind, std::uint8_t flavour)
{
    const InputFile kept = openForReading(keptFile);
    const InputFile standing = openForReading(newFile);
    if (!kept || !standing) {
        return false;
    }
    std::optional<FileBytes> converted;
    {
        const ProgressTask converting(keptFile, "reading", kept.size());
        converted = convertInMemory(kind, kept, flavour);
    }
    try {
        const ProgressTask reading(newFile, "reading to compare", standing.size());
        const FileBytes bytes = readWholeFile<std::uint8_t>(standing.get());
        return converted && standing.readOutcome() && bytes == *converted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace zumgrade
