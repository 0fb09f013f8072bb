// The area file: each current area in file order goes back to its old record and its list, which
// are written out; the record is converted again, and its list kept by the conversion's rule, to
// find what it would lose.
#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <new>
#include <span>
#include <vector>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "areas/old_area_record.h"
#include "areas/stored_list.h"
#include "downgrade/area_chunks.h"
#include "downgrade/block_output.h"
#include "downgrade/downgrade_kinds.h"
#include "downgrade/field_losses.h"
#include "downgrade/kept_area_fields.h"
#include "downgrade/value_text.h"
#include "downgrade/work_alongside.h"
#include "platform/first_of_each_key.h"
#include "platform/worker_team.h"

namespace zumgrade {
namespace {

// Threads besides the calling one that work on the areas of a chunk, the parts a chunk is cut
// into, and the fewest areas a part has: a smaller part costs more in handing it over than it
// saves.
constexpr std::size_t helperThreads = 4;
constexpr std::size_t partsPerChunk = 4;
constexpr std::size_t fewestAreasPerPart = 64;

// What one part of a chunk gives, in file order, and the room it works in; apart from the next
// part's in memory, so that the threads filling them do not share a cache line.
struct alignas(128) AreaPart {
    std::vector<std::uint8_t> output;
    std::vector<FieldLoss> losses;
    std::vector<std::uint8_t> addresses;  // of the list at hand, 20 bytes each
    std::vector<LinkPlace> places;        // of the list at hand
    std::vector<bool> comesBack;          // of the list at hand, by place
    std::vector<const OldAreaDropped*> kept;  // of the part's areas
};

// The parts of one chunk, `used` of them.
struct ChunkParts {
    std::vector<AreaPart> parts;
    std::size_t used = 0;
};

void append(std::vector<std::uint8_t>& output, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    output.insert(output.end(), bytes, bytes + size);
}

// True when the list of `count` entries stored at `entries` comes back as it stands: its
// addresses in ascending order with no repeats, and each marker 1, as the downgrade writes them.
bool listComesBackAsStored(const std::uint8_t* entries, std::size_t count)
{
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries + i * storedEntryBytes;
        NetAddress address;
        std::memcpy(&address, entry + 1, sizeof address);
        const std::uint64_t key = addressOrderKey(address);
        if (entry[0] != 1 || (i > 0 && key <= before)) {
            return false;
        }
        before = key;
    }
    return true;
}

// The areas of a chunk go through three steps: which of them come first of their tag (in file
// order, on the calling thread: a key each), their downgrade, kept list and round trip (in parts
// on the worker team, each part's output and losses apart), then their output handed on and
// their losses told in file order. The third step of a chunk is done with the second of the next
// one, by one thread of the team while the others downgrade, so that the output is written while
// more is made.
class AreaDowngrade {
public:
    AreaDowngrade(const KeptAreaFields& kept, std::FILE* out, const LossSink& lost,
                  const std::function<void()>& afterBlock, std::size_t most, WorkerTeam& team)
        : kept_(kept), output_(out, afterBlock), lost_(lost), tags_(std::min(most, std::size_t{1} << 20)), team_(team)
    {
        try {
            tagsWritten_.reserve(most);
        } catch (const std::bad_alloc&) {
        }
    }

    // The areas of one chunk, whose bytes start at `bytes`, in file order; those of the chunk
    // before are handed on meanwhile.
    void take(const std::uint8_t* bytes, std::span<const StoredArea> areas, DowngradeOutcome& outcome)
    {
        markFirstOfEachTag(bytes, areas);
        ChunkParts& chunk = chunks_[filling_];
        ChunkParts& before = chunks_[1 - filling_];
        chunk.used = std::clamp<std::size_t>(areas.size() / fewestAreasPerPart, 1, partsPerChunk);
        if (chunk.parts.size() < chunk.used) {
            chunk.parts.resize(chunk.used);
        }
        const std::size_t handing = before.used != 0 ? 1 : 0;  // the first to be taken
        team_.run(handing + chunk.used, [&](std::size_t i) {
            if (i < handing) {
                handOn(before);
                return;
            }
            const std::size_t part = i - handing;
            const std::size_t from = areas.size() * part / chunk.used;
            const std::size_t to = areas.size() * (part + 1) / chunk.used;
            downgradeRange(bytes, areas.subspan(from, to - from), from, chunk.parts[part]);
        });
        tellLosses(before, outcome);
        outcome.records += tagsWritten_.size() - writtenBefore_;
        filling_ = 1 - filling_;
    }

    bool ok() const { return output_.ok(); }

    // Hands on the output and tells the losses of the last chunk taken.
    void handOnLast(DowngradeOutcome& outcome)
    {
        ChunkParts& last = chunks_[1 - filling_];
        handOn(last);
        tellLosses(last, outcome);
    }

    bool finish() { return output_.finish(); }  // true when all went out

private:
    // Tells for each area of the chunk its tag's key and whether the tag comes first there.
    void markFirstOfEachTag(const std::uint8_t* bytes, std::span<const StoredArea> areas)
    {
        keys_.resize(areas.size());
        firsts_.resize(areas.size());
        writtenBefore_ = tagsWritten_.size();
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const AreaTagKey key = areaTagKey(std::span(bytes + areas[i].at, sizeof(AreaImage::tag)));
            keys_[i] = key;
            firsts_[i] = tags_.isFirst(key, tagsWritten_.size(), [&](std::size_t k) { return tagsWritten_[k]; });
            if (firsts_[i] != 0) {
                tagsWritten_.push_back(key);
            }
        }
    }

    // Downgrades the areas of one part, the first of them the `first`-th of the chunk, into the
    // part's output, and lists what they lose. Runs on any thread of the team: it changes nothing
    // shared.
    void downgradeRange(const std::uint8_t* bytes, std::span<const StoredArea> areas, std::size_t first,
                        AreaPart& part) const
    {
        findKept(std::span(keys_).subspan(first, areas.size()), part.kept);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const std::uint8_t* record = bytes + areas[i].at;
            AreaImage image;
            std::memcpy(static_cast<void*>(&image), record, sizeof image);
            image.links = {};
            image.next = {};
            image.previous = {};
            if (firsts_[first + i] == 0) {
                lose(part, image, "record", quotedText(image.tag));
                continue;
            }
            const OldAreaImage old = downgradeAreaRecord(image, part.kept[i]);
            append(part.output, &old, sizeof old);
            const std::size_t count = areas[i].entries;
            const bool wholeList = writeList(record + sizeof(AreaImage), count, part);

            // The round trip of the record: the old record converted as the run converts it.
            AreaImage upgraded{};
            convertOldAreaRecord(std::span(reinterpret_cast<const std::uint8_t*>(&old), sizeof old), upgraded);
            if (imagesDiffer(image, upgraded)) {
                forEachLostField(image, upgraded, [&](const std::string& field, const std::string& value) {
                    lose(part, image, field, value);
                });
            }
            if (!wholeList) {
                loseDroppedLinks(image, count, part);
            }
        }
    }

    // What the kept file holds for each of `keys`, into `found`: many searches on their way at once,
    // as each goes to memory at random.
    void findKept(std::span<const AreaTagKey> keys, std::vector<const OldAreaDropped*>& found) const
    {
        constexpr std::size_t slotsAhead = 16;
        constexpr std::size_t entriesAhead = 8;
        found.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + slotsAhead < keys.size()) {
                kept_.prefetch(keys[i + slotsAhead]);
            }
            if (i + entriesAhead < keys.size()) {
                kept_.prefetchEntry(keys[i + entriesAhead]);
            }
            found[i] = kept_.find(keys[i]);
        }
    }

    // Writes the list of `count` entries stored at `entries` as the conversion will keep it: in
    // ascending order, the first of each address. Returns true when every address comes back;
    // else the part's `addresses` and `places` hold the list and what is kept of it.
    static bool writeList(const std::uint8_t* entries, std::size_t count, AreaPart& part)
    {
        if (listComesBackAsStored(entries, count)) {
            append(part.output, entries, count * storedEntryBytes);
            part.output.push_back(0);
            return true;
        }
        part.addresses.resize(count * sizeof(NetAddress));
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(part.addresses.data() + i * sizeof(NetAddress), entries + i * storedEntryBytes + 1,
                        sizeof(NetAddress));
        }
        keptLinkPlaces(part.addresses.data(), count, part.places);
        for (const LinkPlace& place : part.places) {
            part.output.push_back(1);
            append(part.output, part.addresses.data() + place.position * sizeof(NetAddress), sizeof(NetAddress));
        }
        part.output.push_back(0);
        return part.places.size() == count;
    }

    // Lists the addresses of the list that writeList left in `part` that do not come back: those
    // the conversion drops as repeats.
    static void loseDroppedLinks(const AreaImage& image, std::size_t count, AreaPart& part)
    {
        part.comesBack.assign(count, false);
        for (const LinkPlace& place : part.places) {
            part.comesBack[place.position] = true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!part.comesBack[i]) {
                NetAddress address;
                std::memcpy(&address, part.addresses.data() + i * sizeof(NetAddress), sizeof address);
                lose(part, image, "links", addressText(address));
            }
        }
    }

    static void lose(AreaPart& part, const AreaImage& image, const std::string& field, const std::string& value)
    {
        part.losses.push_back(FieldLoss{FileKind::areas, escapedText(image.tag), field, value});
    }

    // Hands the output of the parts of `chunk` to the stream, in file order.
    void handOn(ChunkParts& chunk)
    {
        for (AreaPart& part : std::span(chunk.parts).first(chunk.used)) {
            std::copy(part.output.begin(), part.output.end(), output_.extend(part.output.size()));
            output_.extended();
            part.output.clear();
        }
    }

    // Tells the losses of the parts of `chunk`, in file order; the chunk is done with.
    void tellLosses(ChunkParts& chunk, DowngradeOutcome& outcome)
    {
        for (AreaPart& part : std::span(chunk.parts).first(chunk.used)) {
            outcome.losses += part.losses.size();
            if (lost_) {
                for (const FieldLoss& loss : part.losses) {
                    lost_(loss);
                }
            }
            part.losses.clear();
        }
        chunk.used = 0;
    }

    const KeptAreaFields& kept_;
    BlockOutput output_;
    const LossSink& lost_;
    FirstOfEachTag tags_;
    std::vector<AreaTagKey> tagsWritten_;  // of every area written, in file order
    std::size_t writtenBefore_ = 0;        // areas written before the chunk at hand
    std::vector<AreaTagKey> keys_;         // of the chunk at hand, by area
    std::vector<std::uint8_t> firsts_;     // of the chunk at hand, by area: 1 for the first of its tag
    std::array<ChunkParts, 2> chunks_;     // the chunk at hand's and the one before's, in turn
    std::size_t filling_ = 0;              // which of them the chunk at hand fills
    WorkerTeam& team_;
};

// What the kept file gives, and how reading it went.
struct KeptAreas {
    KeptAreaFields fields;
    DowngradeOutcome outcome;
};

}  // namespace

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock)
{
    return downgradeAreaFile(current, kept, out, lost, afterBlock, AreaChunking{});
}

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock,
                                   const AreaChunking& chunking)
{
    return outcomeOf([&](DowngradeOutcome& outcome) {
        const auto readKept = [kept, &chunking] {
            KeptAreas read;
            read.fields = readKeptFile(
                kept, [&](const InputFile& in) { return readKeptAreaFields(in, chunking.chunkBytes); }, read.outcome);
            return read;
        };
        // A file of more than one chunk has its kept file read alongside; a smaller one reads it
        // first, on this thread, so that its file operations come in one order.
        const bool alongside = current.size() > chunking.chunkBytes;
        KeptAreas keptAreas;
        std::future<KeptAreas> keptAhead;
        if (alongside) {
            keptAhead = startAlongside(readKept);
        } else {
            keptAreas = readKept();
        }
        WorkerTeam team(alongside ? helperThreads : 0);
        AreaChunks chunks(current, chunking.chunkBytes);
        bool more = keptAreas.outcome.read && chunks.next();  // the first chunk is read meanwhile
        if (keptAhead.valid()) {
            keptAreas = keptAhead.get();
        }
        if (!keptAreas.outcome.read) {
            outcome.read = keptAreas.outcome.read;
            return;
        }
        AreaDowngrade downgrade(keptAreas.fields, out, lost, afterBlock,
                                static_cast<std::size_t>(current.size() / (sizeof(AreaImage) + 1) + 1), team);
        for (; more; more = chunks.next()) {
            downgrade.take(chunks.bytes(), chunks.areas(), outcome);
            if (!downgrade.ok()) {
                downgrade.handOnLast(outcome);
                return;
            }
        }
        downgrade.handOnLast(outcome);
        outcome.damage = chunks.damage();
        finishDowngrade(current, downgrade, outcome);
    });
}

}  // namespace zumgrade
