#include "downgrade/kept_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <span>

#include "address/net_address.h"
#include "downgrade/work_alongside.h"
#include "platform/large_pages.h"

namespace zumgrade {
namespace {

// Room for the entries of as many records as the file can hold; where even that cannot be had,
// the vector grows as they come.
template <typename Entries>
void reserveFor(Entries& entries, std::size_t most, WorkerTeam* team = nullptr)
{
    try {
        entries.reserve(most);
        preferLargePages(entries.data(), most * sizeof(entries[0]));
        faultInPages(entries.data(), most * sizeof(entries[0]), team);
    } catch (const std::bad_alloc&) {
    }
}

// The entry of the old node record whose first `bytes.size()` bytes are at `bytes` (all of it, or
// a last record cut short, with zeros for what it lacks).
KeptNodeFields::Entry nodeEntry(std::span<const std::uint8_t> bytes)
{
    OldNodeRecord old;
    if (bytes.size() < sizeof old) {
        std::memset(static_cast<void*>(&old), 0, sizeof old);
    }
    std::memcpy(static_cast<void*>(&old), bytes.data(), std::min(sizeof old, bytes.size()));
    return {addressOrderKey(old.address), droppedFields(old)};
}

// Kept node records read at a time: 1.6 MB.
constexpr std::size_t nodeRecordsPerRead = 16384;

// A kept node file of this size or more is read in stretches on the team at once; a smaller one
// is read as fast in order, and the same way every time.
constexpr std::uint64_t nodeBytesForReadingInParts = std::uint64_t{16} << 20;

// Adds the entries of the old node records of one chunk, in file order, made in parts on the team
// when given. A last record cut short counts where its address is whole.
void addNodeEntries(std::span<const std::uint8_t> chunk, std::vector<KeptNodeFields::Entry>& entries, WorkerTeam* team)
{
    constexpr std::size_t fewestRecordsPerPart = 2048;
    const std::size_t whole = chunk.size() / sizeof(OldNodeRecord);
    const std::size_t first = entries.size();
    entries.resize(first + whole);
    const std::size_t parts = team != nullptr ? std::clamp<std::size_t>(whole / fewestRecordsPerPart, 1, team->size()) : 1;
    const auto makePart = [&](std::size_t part) {
        for (std::size_t i = whole * part / parts; i < whole * (part + 1) / parts; ++i) {
            entries[first + i] = nodeEntry(chunk.subspan(i * sizeof(OldNodeRecord), sizeof(OldNodeRecord)));
        }
    };
    if (parts == 1) {
        makePart(0);
    } else {
        team->run(parts, makePart);
    }
    const std::size_t rest = chunk.size() % sizeof(OldNodeRecord);
    if (rest >= sizeof(NetAddress)) {
        entries.push_back(nodeEntry(chunk.last(rest)));
    }
}

// Makes the entries of the whole records that the file held when it was opened, each part of the
// team reading a stretch of the file of its own. Returns how many bytes of the file that covers;
// fewer than those records hold when a read failed or the file ended early (it shrank meanwhile),
// and then only the records before that point have entries.
std::uint64_t addNodeEntriesInParts(const InputFile& in, std::vector<KeptNodeFields::Entry>& entries, WorkerTeam& team)
{
    const auto records = static_cast<std::size_t>(in.size() / sizeof(OldNodeRecord));
    entries.resize(records);
    const std::size_t parts = team.size();
    std::vector<std::size_t> read(parts);  // records read whole, by part
    team.run(parts, [&](std::size_t part) {
        const std::size_t from = records * part / parts;
        const std::size_t to = records * (part + 1) / parts;
        const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(nodeRecordsPerRead * sizeof(OldNodeRecord));
        for (std::size_t at = from; at < to;) {
            const std::size_t count = std::min(nodeRecordsPerRead, to - at);
            const std::size_t got = in.readAt(buffer.get(), count * sizeof(OldNodeRecord), at * sizeof(OldNodeRecord));
            const std::size_t whole = got / sizeof(OldNodeRecord);
            for (std::size_t i = 0; i < whole; ++i) {
                entries[at + i] = nodeEntry(std::span(buffer.get() + i * sizeof(OldNodeRecord), sizeof(OldNodeRecord)));
            }
            at += whole;
            read[part] = at - from;
            if (whole < count) {
                return;
            }
        }
    });
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t from = records * part / parts;
        if (read[part] < records * (part + 1) / parts - from) {
            entries.resize(from + read[part]);
            return entries.size() * sizeof(OldNodeRecord);
        }
    }
    return std::uint64_t{records} * sizeof(OldNodeRecord);
}

}  // namespace

KeptNodeFields readKeptNodeFields(const InputFile& in, WorkerTeam* team)
{
    std::vector<KeptNodeFields::Entry> entries;
    reserveFor(entries, static_cast<std::size_t>(in.size() / sizeof(OldNodeRecord) + 1), team);
    std::uint64_t offset = 0;
    if (team != nullptr && team->size() > 1 && in.size() >= nodeBytesForReadingInParts) {
        offset = addNodeEntriesInParts(in, entries, *team);
        if (offset < in.size() / sizeof(OldNodeRecord) * sizeof(OldNodeRecord)) {
            return KeptNodeFields(std::move(entries), team);
        }
    }
    // The rest in order, whole records at a time (a last one cut short, and what the file gained
    // since it was opened), the next chunk read on a second thread while this one's entries are
    // made. No larger than the file needs, so a small file costs little.
    const std::size_t records = std::min<std::size_t>(nodeRecordsPerRead, static_cast<std::size_t>((in.size() - offset) / sizeof(OldNodeRecord) + 1));
    const std::size_t bufferBytes = records * sizeof(OldNodeRecord);
    auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
    auto next = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
    for (std::size_t got = in.readAt(chunk.get(), bufferBytes, offset);;) {
        offset += got;
        const bool more = got == bufferBytes;
        std::future<std::size_t> ahead;
        if (more) {
            ahead = startAlongside([&] { return in.readAt(next.get(), bufferBytes, offset); });
        }
        addNodeEntries(std::span(chunk.get(), got), entries, team);
        if (!more) {
            return KeptNodeFields(std::move(entries), team);
        }
        got = ahead.get();
        chunk.swap(next);
    }
}

}  // namespace zumgrade
