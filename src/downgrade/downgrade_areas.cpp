// The area file: each current area in file order goes back to its old record and its list, which
// are written out; the record is converted again, and its list kept by the conversion's rule, to
// find what it would lose. The last 20 bytes of each old record come from the kept file, whose
// index is made while the first chunks of the current file are downgraded: those bytes are put
// in as the output is handed on.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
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

// Threads besides the calling one that work on the areas of a chunk (one hands on while the
// others downgrade; more gained nothing while the node file is downgraded alongside, whose
// threads the processors are needed for), the parts a chunk is cut into, and the fewest areas a
// part has: a smaller part costs more in handing it over than it saves.
constexpr std::size_t helperThreads = 2;
constexpr std::size_t partsPerChunk = 4;
constexpr std::size_t fewestAreasPerPart = 64;

// The most chunks handed on while one is downgraded, so that those that waited for the kept
// file's index go out while the next ones are made.
constexpr std::size_t chunksHandedOnAtOnce = 2;

// What one part of a chunk gives, in file order, and the room it works in; apart from the next
// part's in memory, so that the threads filling them do not share a cache line.
struct alignas(128) AreaPart {
    std::vector<std::uint8_t> output;     // the old records without their kept bytes, and lists
    std::vector<std::size_t> recordsAt;   // where each old record starts in `output`
    std::vector<AreaTagKey> keys;         // the tag of each, by which its kept bytes are found
    std::vector<FieldLoss> losses;
    std::vector<std::uint8_t> addresses;  // of the list at hand, 20 bytes each
    std::vector<LinkPlace> places;        // of the list at hand
    std::vector<bool> comesBack;          // of the list at hand, by place
    std::vector<const OldAreaDropped*> kept;  // of the records, as they are handed on
};

// The parts of one chunk, `used` of them, and about the memory their output and losses take.
struct ChunkParts {
    std::vector<AreaPart> parts;
    std::size_t used = 0;
    std::size_t heldBytes = 0;
};

// About the memory that `loss` takes.
std::size_t bytesOf(const FieldLoss& loss)
{
    return sizeof loss + loss.record.size() + loss.field.size() + loss.value.size();
}

// What the kept file gives, and how reading it went.
struct KeptAreas {
    KeptAreaFields fields;
    DowngradeOutcome outcome;
};

// The kept file's index: made on a thread of its own for a current file of more than one chunk,
// else at once, on the calling thread, before the current file is read.
class KeptAreasAhead {
public:
    KeptAreasAhead(const InputFile* kept, std::size_t chunkBytes, bool alongside)
    {
        const auto read = [kept, chunkBytes] {
            KeptAreas areas;
            areas.fields = readKeptFile(
                kept, [&](const InputFile& in) { return readKeptAreaFields(in, chunkBytes); }, areas.outcome);
            return areas;
        };
        if (alongside) {
            ahead_ = startAlongside(read);
        } else {
            areas_ = read();
        }
    }

    // True once the index is made; with `wait`, it is waited for.
    bool atHand(bool wait)
    {
        if (ahead_.valid() && (wait || ahead_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            areas_ = ahead_.get();
        }
        return !ahead_.valid();
    }

    // Once at hand: how reading the kept file went, and what it gave.
    const Outcome& read() const { return areas_.outcome.read; }
    const KeptAreaFields& fields() const { return areas_.fields; }

private:
    KeptAreas areas_;
    std::future<KeptAreas> ahead_;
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
// on the worker team, each part's output and losses apart), then, once the kept file's index is
// at hand, their kept bytes put in, their output handed on and their losses told, in file order.
// The chunks wait for the third step, in memory of bounded size, while the index is being made;
// from then on the third step of the chunks before is done with the second of the next one, by
// one thread of the team while the others downgrade, so that the output is written while more is
// made.
class AreaDowngrade {
public:
    // `most` is the most areas the file can hold; chunks that wait for the kept file's index hold
    // about `mostWaitingBytes` at the most.
    AreaDowngrade(KeptAreasAhead& kept, std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock,
                  std::size_t most, std::size_t mostWaitingBytes, WorkerTeam& team)
        : kept_(kept),
          output_(out, afterBlock),
          lost_(lost),
          tags_(std::min(most, std::size_t{1} << 20)),
          mostWaitingBytes_(mostWaitingBytes),
          team_(team)
    {
        try {
            tagsWritten_.reserve(most);
        } catch (const std::bad_alloc&) {
        }
    }

    // The areas of one chunk, whose bytes start at `bytes`, in file order; chunks before it are
    // handed on meanwhile. False when the kept file could not be read (its read() tells why).
    bool take(const std::uint8_t* bytes, std::span<const StoredArea> areas, DowngradeOutcome& outcome)
    {
        markFirstOfEachTag(bytes, areas);
        ChunkParts chunk = spareChunk();
        chunk.used = std::clamp<std::size_t>(areas.size() / fewestAreasPerPart, 1, partsPerChunk);
        if (chunk.parts.size() < chunk.used) {
            chunk.parts.resize(chunk.used);
        }
        const bool keptAtHand = kept_.atHand(waitingBytes_ >= mostWaitingBytes_);
        if (keptAtHand && !kept_.read()) {
            return false;
        }
        const std::size_t handing = keptAtHand ? std::min(waiting_.size(), chunksHandedOnAtOnce) : 0;
        const std::size_t first = handing != 0 ? 1 : 0;  // the part that hands on, taken first
        team_.run(first + chunk.used, [&](std::size_t i) {
            if (i < first) {
                for (std::size_t k = 0; k < handing; ++k) {
                    handOn(waiting_[k]);
                }
                return;
            }
            const std::size_t part = i - first;
            const std::size_t from = areas.size() * part / chunk.used;
            const std::size_t to = areas.size() * (part + 1) / chunk.used;
            downgradeRange(bytes, areas.subspan(from, to - from), from, chunk.parts[part]);
        });
        for (std::size_t i = 0; i < handing; ++i) {
            done(outcome);
        }
        for (const AreaPart& part : std::span(chunk.parts).first(chunk.used)) {
            chunk.heldBytes += part.output.size();
            for (const FieldLoss& loss : part.losses) {
                chunk.heldBytes += bytesOf(loss);
            }
        }
        waitingBytes_ += chunk.heldBytes;
        waiting_.push_back(std::move(chunk));
        outcome.records += tagsWritten_.size() - writtenBefore_;
        return true;
    }

    // Hands on every chunk still waiting, once the kept file's index is made. False when the kept
    // file could not be read.
    bool handOnRest(DowngradeOutcome& outcome)
    {
        if (!kept_.atHand(true) || !kept_.read()) {
            return false;
        }
        while (!waiting_.empty()) {
            handOn(waiting_.front());
            done(outcome);
        }
        return true;
    }

    bool ok() const { return output_.ok(); }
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
    // part's output (the kept bytes of each old record left zero), and lists what they lose. Runs
    // on any thread of the team: it changes nothing shared.
    void downgradeRange(const std::uint8_t* bytes, std::span<const StoredArea> areas, std::size_t first,
                        AreaPart& part) const
    {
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
            const OldAreaImage old = downgradeAreaRecord(image, nullptr);
            part.recordsAt.push_back(part.output.size());
            part.keys.push_back(keys_[first + i]);
            append(part.output, &old, sizeof old);
            const std::size_t count = areas[i].entries;
            const bool wholeList = writeList(record + sizeof(AreaImage), count, part);

            // The round trip of the record: the old record converted as the run converts it (the
            // conversion drops the kept bytes, so they need not be in yet).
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

    // A set of parts to fill: one handed on before, whose vectors keep their room, or a new one.
    ChunkParts spareChunk()
    {
        if (spare_.empty()) {
            return {};
        }
        ChunkParts chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
    }

    // Puts the kept bytes into each old record of the parts of `chunk` and hands their output to
    // the stream, in file order.
    void handOn(ChunkParts& chunk)
    {
        constexpr std::size_t keptAt = offsetof(OldAreaImage, oldValues);
        for (AreaPart& part : std::span(chunk.parts).first(chunk.used)) {
            findKept(part.keys, part.kept);
            for (std::size_t i = 0; i < part.kept.size(); ++i) {
                if (part.kept[i] != nullptr) {
                    std::memcpy(part.output.data() + part.recordsAt[i] + keptAt, part.kept[i]->data(), part.kept[i]->size());
                }
            }
            std::copy(part.output.begin(), part.output.end(), output_.extend(part.output.size()));
            output_.extended();
        }
    }

    // What the kept file holds for each of `keys`, into `found`: many searches on their way at once,
    // as each goes to memory at random.
    void findKept(std::span<const AreaTagKey> keys, std::vector<const OldAreaDropped*>& found) const
    {
        constexpr std::size_t slotsAhead = 16;
        constexpr std::size_t entriesAhead = 8;
        const KeptAreaFields& kept = kept_.fields();
        found.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + slotsAhead < keys.size()) {
                kept.prefetch(keys[i + slotsAhead]);
            }
            if (i + entriesAhead < keys.size()) {
                kept.prefetchEntry(keys[i + entriesAhead]);
            }
            found[i] = kept.find(keys[i]);
        }
    }

    // Tells the losses of the first chunk waiting, which has been handed on, in file order, and
    // keeps its parts for another chunk.
    void done(DowngradeOutcome& outcome)
    {
        ChunkParts& chunk = waiting_.front();
        for (AreaPart& part : std::span(chunk.parts).first(chunk.used)) {
            outcome.losses += part.losses.size();
            if (lost_) {
                for (const FieldLoss& loss : part.losses) {
                    lost_(loss);
                }
            }
            part.losses.clear();
            part.output.clear();
            part.recordsAt.clear();
            part.keys.clear();
        }
        waitingBytes_ -= chunk.heldBytes;
        chunk.used = 0;
        chunk.heldBytes = 0;
        spare_.push_back(std::move(chunk));
        waiting_.pop_front();
    }

    KeptAreasAhead& kept_;
    BlockOutput output_;
    const LossSink& lost_;
    FirstOfEachTag tags_;
    std::vector<AreaTagKey> tagsWritten_;  // of every area written, in file order
    std::size_t writtenBefore_ = 0;        // areas written before the chunk at hand
    std::vector<AreaTagKey> keys_;         // of the chunk at hand, by area
    std::vector<std::uint8_t> firsts_;     // of the chunk at hand, by area: 1 for the first of its tag
    std::deque<ChunkParts> waiting_;       // downgraded, not yet handed on, in file order
    std::size_t waitingBytes_ = 0;         // about the memory they take
    std::size_t mostWaitingBytes_;
    std::vector<ChunkParts> spare_;        // handed on, for chunks to come
    WorkerTeam& team_;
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
        const bool alongside = current.size() > chunking.chunkBytes;
        KeptAreasAhead keptAreas(kept, chunking.chunkBytes, alongside);
        if (keptAreas.atHand(false) && !keptAreas.read()) {
            outcome.read = keptAreas.read();
            return;
        }
        WorkerTeam team(alongside ? helperThreads : 0);
        AreaChunks chunks(current, chunking.chunkBytes);
        AreaDowngrade downgrade(keptAreas, out, lost, afterBlock,
                                static_cast<std::size_t>(current.size() / (sizeof(AreaImage) + 1) + 1),
                                chunking.mostWaitingBytes, team);
        while (chunks.next()) {
            if (!downgrade.take(chunks.bytes(), chunks.areas(), outcome)) {
                outcome.read = keptAreas.read();
                return;
            }
            if (!downgrade.ok()) {
                (void)downgrade.handOnRest(outcome);
                return;
            }
        }
        if (!downgrade.handOnRest(outcome)) {
            outcome.read = keptAreas.read();
            return;
        }
        outcome.damage = chunks.damage();
        finishDowngrade(current, downgrade, outcome);
    });
}

}  // namespace zumgrade
