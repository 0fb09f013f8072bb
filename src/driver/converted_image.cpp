#include "driver/converted_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "downgrade/downgraded_file.h"
#include "nodes/old_node_database.h"
#include "platform/progress_line.h"

namespace zumgrade {
namespace {

// A stream whose writes are compared with the bytes of another stream, read along with them.
// The first write that differs, or goes past the other's end, fails, so that the conversion
// writing into it stops there. The other file is asked for when its first bytes are.
class ComparingStream {
public:
    explicit ComparingStream(const StandingFile& standing) : standing_(standing)
    {
        stream_ = fopencookie(this, "wb", {nullptr, &ComparingStream::write, nullptr, nullptr});
    }
    ~ComparingStream()
    {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
    }
    ComparingStream(const ComparingStream&) = delete;
    ComparingStream& operator=(const ComparingStream&) = delete;

    std::FILE* get() const { return stream_; }

    // Closes the stream, which compares what it still buffered. True when every byte written was
    // the other stream's and the other stream ends there.
    bool sameToTheEnd(bool written)
    {
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        return written && closed && !differs_ && other() != nullptr && std::fgetc(other()->get()) == EOF;
    }

    // The other file, once it was asked for and came; else null.
    const InputFile* otherRead() const { return other_; }

private:
    const InputFile* other()
    {
        if (!asked_) {
            other_ = standing_();
            asked_ = true;
        }
        return other_;
    }

    static ssize_t write(void* cookie, const char* data, size_t size)
    {
        auto& self = *static_cast<ComparingStream*>(cookie);
        const InputFile* other = self.other();
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(size - done, sizeof self.piece_);
            if (other == nullptr || std::fread(self.piece_, 1, piece, other->get()) != piece ||
                std::memcmp(self.piece_, data + done, piece) != 0) {
                self.differs_ = true;
                return 0;  // a failed write: a cookie's write must never return less than 0
            }
            done += piece;
        }
        return static_cast<ssize_t>(size);
    }

    const StandingFile& standing_;
    const InputFile* other_ = nullptr;
    bool asked_ = false;
    std::FILE* stream_ = nullptr;
    bool differs_ = false;
    char piece_[std::size_t{1} << 16];
};

// The conversion and the writer's stream form, one file kind at a time: the run's own
// conversion, so that the bytes compared are the ones the run writes. The stages go to this
// thread's progress task, if it has one.
bool convertInto(FileKind kind, const InputFile& old, std::FILE* out, std::uint8_t flavour)
{
    switch (kind) {
    case FileKind::config: {
        ConfigRecord config;
        return readOldConfigFile(old.get(), config).versionFits && writeConfigTo(config, out);
    }
    case FileKind::areas: {
        OldAreaSet areas = readOldAreaSet(old.get(), old.size());
        progressStage("sorting");
        sortOldAreaSet(areas);
        progressStage("comparing");
        return writeConvertedAreas(areas, out);
    }
    case FileKind::nodes: {
        OldNodeSet nodes = readOldNodeSet(old.get(), old.size());
        progressStage("sorting");
        sortOldNodeSet(nodes);
        progressStage("comparing", nodes.places.size() * sizeof(NodeRecord));
        return writeConvertedNodes(nodes, flavour, out);
    }
    }
    return false;
}

}  // namespace

ConfigRecord convertedConfig(const InputFile& old)
{
    ConfigRecord config;
    try {
        (void)readOldConfigFile(old.get(), config);
    } catch (const std::bad_alloc&) {
        // What was read stays; the comparison of the configuration tells the failure.
    }
    return config;
}

namespace {

// Writes into a stream that compares each byte with `standing` what `write` makes, and tells
// what the comparison found. `sources` are the files `write` reads, whose read failures count
// as failures of the conversion.
template <typename Write>
ConversionComparison compareWritten(const StandingFile& standing, std::initializer_list<const InputFile*> sources,
                                    Write write)
{
    ConversionComparison found;
    const InputFile* compared = nullptr;
    try {
        // On the heap: the stream's buffer is larger than a stack should carry.
        const auto out = std::make_unique<ComparingStream>(standing);
        if (out->get() == nullptr) {
            found.converting = notEnoughMemory();  // the stream's own memory
            return found;
        }
        const bool written = write(out->get(), found);
        found.same = out->sameToTheEnd(written);
        compared = out->otherRead();
    } catch (const std::bad_alloc&) {
        found.converting = notEnoughMemory();
    }
    for (const InputFile* source : sources) {
        if (source != nullptr && !source->readOutcome()) {
            found.converting = source->readOutcome();
        }
    }
    if (compared != nullptr) {
        found.reading = compared->readOutcome();
    }
    found.same = found.same && found.converting && found.reading;
    return found;
}

}  // namespace

ConversionComparison compareWithConversion(FileKind kind, const InputFile& old, const StandingFile& standing,
                                           std::uint8_t flavour)
{
    return compareWritten(standing, {&old}, [&](std::FILE* out, ConversionComparison&) {
        return convertInto(kind, old, out, flavour);
    });
}

ConversionComparison compareWithConversion(FileKind kind, const InputFile& old, const InputFile& standing,
                                           std::uint8_t flavour)
{
    return compareWithConversion(kind, old, StandingFile([&standing] { return &standing; }), flavour);
}

ConversionComparison compareWithDowngrade(FileKind kind, const InputFile& current, const InputFile* kept110,
                                          const StandingFile& standing, std::uint8_t flavour)
{
    return compareWritten(standing, {&current, kept110}, [&](std::FILE* out, ConversionComparison& found) {
        const DowngradeOutcome downgraded = downgradeFile(kind, current, kept110, flavour, out, [](const FieldLoss&) {});
        if (!downgraded.read) {
            found.converting = downgraded.read;
        }
        return downgraded.written && downgraded.read;
    });
}

std::uint8_t flavourOfConversion(const std::string& keptConfig)
{
    const InputFile kept = openForReading(keptConfig);
    return kept ? configuredFlavour(convertedConfig(kept)) : 0;
}

bool isConversionOf(const std::string& newFile, const std::string& keptFile, FileKind kind, std::uint8_t flavour)
{
    const InputFile kept = openForReading(keptFile);
    const InputFile standing = openForReading(newFile);
    if (!kept || !standing) {
        return false;
    }
    const ProgressTask converting(keptFile, "reading", kept.size());
    return compareWithConversion(kind, kept, standing, flavour).same;
}

}  // namespace zumgrade
