// The node file: each current record in file order, read a block at a time, goes back to its old
// record, which is written out and converted again to find what it would lose.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "downgrade/block_output.h"
#include "downgrade/downgrade_kinds.h"
#include "downgrade/field_losses.h"
#include "downgrade/kept_fields.h"
#include "downgrade/work_alongside.h"
#include "downgrade/value_text.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "platform/first_of_each_key.h"
#include "platform/large_pages.h"
#include "platform/worker_team.h"

namespace zumgrade {
namespace {

// Current records read at a time: 3 MB, whose old records make a block of 1 MB or a little more.
constexpr std::size_t recordsPerRead = ((std::size_t{1} << 20) + sizeof(OldNodeRecord) - 1) / sizeof(OldNodeRecord);

// The fewest records a part of a chunk has: a smaller part costs more in handing it over than it
// saves.
constexpr std::size_t fewestRecordsPerPart = 512;

// The team that shares the work on a node file of `records` records: up to seven threads besides
// the calling one, no more than half the processors the process may use. Where the processors
// outnumber the team's threads and the four others that run meanwhile (the area file's, the
// reading's and the two writers'), its threads wait for the next chunk awake, which comes within
// a millisecond.
WorkerTeam nodeTeam(std::size_t records)
{
    if (records < 2 * fewestRecordsPerPart) {
        return WorkerTeam(0);
    }
    const std::size_t processors = usableProcessors();
    const std::size_t helpers = std::clamp<std::size_t>(processors / 2, 1, 7);
    using namespace std::chrono_literals;
    return WorkerTeam(helpers, processors >= helpers + 1 + 4 ? 1000us : 0us);
}

// One chunk of current records as read, made ready on the thread that read it while its records
// are still in that thread's cache: their link slots cleared and their keys taken.
struct NodeChunk {
    explicit NodeChunk(std::size_t room) : records(room), keys(room) {}

    std::size_t count() const { return bytes / sizeof(NodeRecord); }  // whole records read
    std::span<const NodeRecord> held() const { return std::span(records).first(count()); }
    std::span<const std::uint64_t> heldKeys() const { return std::span(keys).first(count()); }

    std::vector<NodeRecord> records;
    std::vector<std::uint64_t> keys;  // addressOrderKey of each record read
    std::size_t bytes = 0;            // read into `records`
};

// Reads the next chunk of `current` into `chunk`; returns the bytes read.
std::size_t readChunk(const InputFile& current, NodeChunk& chunk)
{
    chunk.bytes = current.readStraight(chunk.records.data(), chunk.records.size() * sizeof(NodeRecord));
    for (std::size_t i = 0; i < chunk.count(); ++i) {
        NodeRecord& record = chunk.records[i];
        record.next = {};
        record.previous = {};
        chunk.keys[i] = addressOrderKey(record.address);
    }
    return chunk.bytes;
}

// The records of one chunk go through three steps: which of them come first of their address
// (in file order, on the calling thread: by their keys), their downgrade and round trip (in parts
// on the worker team, each part's output at its place in the chunk's output and its losses in a
// list of its own), then the losses told in file order and the output handed on as one piece.
class NodeDowngrade {
public:
    NodeDowngrade(KeptNodeFields kept, std::uint8_t flavour, std::FILE* out, const LossSink& lost,
                  const std::function<void()>& afterBlock, std::size_t most, WorkerTeam& team)
        : kept_(std::move(kept)),
          defaults_(nodeRecordDefaults(flavour)),
          output_(out, afterBlock),
          lost_(lost),
          keys_(most),
          team_(team)
    {
        try {
            keysWritten_.reserve(most);
            faultInPages(keysWritten_.data(), most * sizeof(std::uint64_t), &team);
        } catch (const std::bad_alloc&) {
        }
    }

    // The current records of one chunk, in file order, as readChunk made them ready.
    void take(const NodeChunk& chunk, DowngradeOutcome& outcome)
    {
        const std::span<const NodeRecord> records = chunk.held();
        placeRecords(chunk.heldKeys());
        const std::size_t parts =
            std::clamp<std::size_t>(records.size() / fewestRecordsPerPart, 1, team_.size());
        partLosses_.resize(std::max(partLosses_.size(), parts));
        const std::size_t written = keysWritten_.size() - writtenBefore_;
        std::uint8_t* const at = output_.extend(written * sizeof(OldNodeRecord));
        team_.run(parts, [&](std::size_t part) {
            const std::size_t from = records.size() * part / parts;
            const std::size_t to = records.size() * (part + 1) / parts;
            downgradeRange(records.subspan(from, to - from), std::span(places_).subspan(from, to - from), at,
                           partLosses_[part]);
        });
        outcome.records += written;
        for (std::vector<FieldLoss>& losses : std::span(partLosses_).first(parts)) {
            outcome.losses += losses.size();
            if (lost_) {
                for (const FieldLoss& loss : losses) {
                    lost_(loss);
                }
            }
            losses.clear();
        }
        output_.extended();
    }

    bool ok() const { return output_.ok(); }
    bool finish() { return output_.finish(); }  // true when all went out

private:
    static constexpr std::size_t notWritten = ~std::size_t{0};

    // Tells for each record of the chunk, by its key, where its old record goes in the chunk's
    // output, or that it is not written: its address repeats one before it.
    void placeRecords(std::span<const std::uint64_t> keys)
    {
        places_.resize(keys.size());
        writtenBefore_ = keysWritten_.size();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys_.isFirst(keys[i], keysWritten_.size(), [&](std::size_t k) { return keysWritten_[k]; })) {
                places_[i] = keysWritten_.size() - writtenBefore_;
                keysWritten_.push_back(keys[i]);
            } else {
                places_[i] = notWritten;
            }
        }
    }

    // Downgrades the records of one part, each to its place in the output at `out`, and lists
    // what they lose in file order. Runs on any thread of the team: it changes nothing shared but
    // the output at the places of its own records.
    void downgradeRange(std::span<const NodeRecord> records, std::span<const std::size_t> places, std::uint8_t* out,
                        std::vector<FieldLoss>& losses) const
    {
        const auto lose = [&](const NodeRecord& record, const std::string& field, const std::string& value) {
            losses.push_back(FieldLoss{FileKind::nodes, addressText(record.address), field, value});
        };
        KeptNodeFields::Cursor cursor;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const NodeRecord& record = records[i];
            if (places[i] == notWritten) {
                lose(record, "record", addressText(record.address));
                continue;
            }
            const OldNodeRecord old = downgradeNodeRecord(record, defaults_, kept_.find(addressOrderKey(record.address), cursor));
            std::memcpy(out + places[i] * sizeof old, &old, sizeof old);

            // The round trip: the old record converted as the run converts it.
            NodeRecord upgraded = defaults_;
            convertOldNodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(&old), sizeof old), upgraded);
            if (imagesDiffer(record, upgraded)) {
                forEachLostField(record, upgraded, [&](const std::string& field, const std::string& value) {
                    lose(record, field, value);
                });
            }
        }
    }

    const KeptNodeFields kept_;
    const NodeRecord defaults_;
    BlockOutput output_;
    const LossSink& lost_;
    FirstOfEachKey<std::uint64_t> keys_;
    std::vector<std::uint64_t> keysWritten_;  // of every record written, in file order
    std::size_t writtenBefore_ = 0;           // records written before the chunk at hand
    std::vector<std::size_t> places_;         // of the chunk at hand, by record
    std::vector<std::vector<FieldLoss>> partLosses_;  // of the chunk at hand, by part
    WorkerTeam& team_;
};

}  // namespace

DowngradeOutcome downgradeNodeFile(const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                                   std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock)
{
    return outcomeOf([&](DowngradeOutcome& outcome) {
        const auto mostRecords = static_cast<std::size_t>(current.size() / sizeof(NodeRecord));
        WorkerTeam team = nodeTeam(mostRecords);
        KeptNodeFields keptFields =
            readKeptFile(kept, [&](const InputFile& in) { return readKeptNodeFields(in, &team); }, outcome);
        if (!outcome.read) {
            return;
        }
        NodeDowngrade downgrade(std::move(keptFields), flavour, out, lost, afterBlock, mostRecords, team);
        // No larger than the file needs, so a small file costs little.
        const std::size_t records = std::min(recordsPerRead, static_cast<std::size_t>(current.size() / sizeof(NodeRecord) + 1));
        NodeChunk chunk(records);
        NodeChunk next(records);
        const std::size_t chunkBytes = records * sizeof(NodeRecord);
        for (std::size_t got = readChunk(current, chunk);;) {
            // The next chunk is read on a second thread while this one is downgraded, so that the
            // copying from the file and the work on the records overlap.
            const bool more = got == chunkBytes;
            std::future<std::size_t> ahead;
            if (more) {
                ahead = startAlongside([&] { return readChunk(current, next); });
            }
            downgrade.take(chunk, outcome);
            if (!downgrade.ok()) {
                return;  // the reading ahead is waited for as `ahead` goes
            }
            outcome.damage.trailingBytes = got % sizeof(NodeRecord);  // a final part record is dropped
            if (!more) {
                break;
            }
            got = ahead.get();
            std::swap(chunk, next);
        }
        finishDowngrade(current, downgrade, outcome);
    });
}

}  // namespace zumgrade
