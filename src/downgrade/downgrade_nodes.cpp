// The node file: each current record in file order, read a block at a time, goes back to its old
// record, which is written out and converted again to find what it would lose.
#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "downgrade/block_output.h"
#include "downgrade/downgrade_kinds.h"
#include "downgrade/field_losses.h"
#include "downgrade/kept_fields.h"
#include "downgrade/value_text.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "platform/first_of_each_key.h"

namespace zumgrade {
namespace {

// Current records read at a time: 3 MB, whose old records make a block of about 1 MB.
constexpr std::size_t recordsPerRead = (std::size_t{1} << 20) / sizeof(OldNodeRecord);

// Runs `read` on a thread of its own; where no thread can be had, when its result is asked for.
template <typename Read>
std::future<std::size_t> readAhead(Read&& read)
{
    try {
        return std::async(std::launch::async, std::forward<Read>(read));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<Read>(read));
    }
}

class NodeDowngrade {
public:
    NodeDowngrade(KeptNodeFields kept, std::uint8_t flavour, std::FILE* out, const LossSink& lost,
                  const std::function<void()>& afterBlock, std::size_t most)
        : kept_(std::move(kept)), defaults_(nodeRecordDefaults(flavour)), output_(out, afterBlock), lost_(lost), keys_(most)
    {
        try {
            keysWritten_.reserve(most);
        } catch (const std::bad_alloc&) {
        }
    }

    // One current record; its link slots are cleared here.
    void take(NodeRecord& record, DowngradeOutcome& outcome)
    {
        record.next = {};
        record.previous = {};
        const std::uint64_t key = addressOrderKey(record.address);
        if (!keys_.isFirst(key, keysWritten_.size(), [&](std::size_t i) { return keysWritten_[i]; })) {
            lose(outcome, record, "record", addressText(record.address));
            return;
        }
        keysWritten_.push_back(key);

        const OldNodeRecord old = downgradeNodeRecord(record, defaults_, kept_.find(key));
        output_.append(&old, sizeof old);
        ++outcome.records;

        // The round trip: the old record converted as the run converts it.
        NodeRecord upgraded = defaults_;
        convertOldNodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(&old), sizeof old), upgraded);
        if (imagesDiffer(record, upgraded)) {
            forEachLostField(record, upgraded, [&](const std::string& field, const std::string& value) {
                lose(outcome, record, field, value);
            });
        }
    }

    bool ok() const { return output_.ok(); }
    bool finish() { return output_.finish(); }  // true when all went out

private:
    void lose(DowngradeOutcome& outcome, const NodeRecord& record, const std::string& field, const std::string& value)
    {
        ++outcome.losses;
        if (lost_) {
            lost_(FieldLoss{FileKind::nodes, addressText(record.address), field, value});
        }
    }

    KeptNodeFields kept_;
    const NodeRecord defaults_;
    BlockOutput output_;
    const LossSink& lost_;
    FirstOfEachKey<std::uint64_t> keys_;
    std::vector<std::uint64_t> keysWritten_;  // of every record written, in file order
};

}  // namespace

DowngradeOutcome downgradeNodeFile(const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                                   std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock)
{
    return outcomeOf([&](DowngradeOutcome& outcome) {
        KeptNodeFields keptFields = readKeptFile(kept, readKeptNodeFields, outcome);
        if (!outcome.read) {
            return;
        }
        NodeDowngrade downgrade(std::move(keptFields), flavour, out, lost, afterBlock,
                                static_cast<std::size_t>(current.size() / sizeof(NodeRecord)));
        // No larger than the file needs, so a small file costs little.
        const std::size_t records = std::min(recordsPerRead, static_cast<std::size_t>(current.size() / sizeof(NodeRecord) + 1));
        std::vector<NodeRecord> chunk(records);
        std::vector<NodeRecord> next(records);
        const std::size_t chunkBytes = records * sizeof(NodeRecord);
        const auto readInto = [&](std::vector<NodeRecord>& into) { return std::fread(into.data(), 1, chunkBytes, current.get()); };
        for (std::size_t got = readInto(chunk);;) {
            // The next chunk is read on a second thread while this one is downgraded, so that the
            // copying from the file and the work on the records overlap.
            const bool more = got == chunkBytes;
            std::future<std::size_t> ahead;
            if (more) {
                ahead = readAhead([&] { return readInto(next); });
            }
            for (NodeRecord& record : std::span(chunk).first(got / sizeof(NodeRecord))) {
                downgrade.take(record, outcome);
            }
            if (!downgrade.ok()) {
                return;  // the reading ahead is waited for as `ahead` goes
            }
            outcome.damage.trailingBytes = got % sizeof(NodeRecord);  // a final part record is dropped
            if (!more) {
                break;
            }
            got = ahead.get();
            chunk.swap(next);
        }
        finishDowngrade(current, downgrade, outcome);
    });
}

}  // namespace zumgrade
