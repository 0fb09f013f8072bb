#include "downgrade/kept_area_fields.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <span>

#include "areas/area_record.h"
#include "downgrade/area_chunks.h"
#include "platform/large_pages.h"

namespace zumgrade {

KeptAreaFields::KeptAreaFields(std::size_t most)
{
    // Room for as many areas as the file can hold; where even that cannot be had, the table
    // grows as they come.
    try {
        entries_.reserve(most);
        resize(std::bit_ceil(std::max<std::size_t>(64, most + most / 3 + 1)));
    } catch (const std::bad_alloc&) {
    }
}

void KeptAreaFields::add(const AreaTagKey& key, const OldAreaDropped& dropped)
{
    if (tooFull(entries_.size() + 1)) {
        resize(std::max<std::size_t>(64, 2 * slots_.size()));
    }
    for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i] == 0) {
            entries_.push_back({key, dropped});
            slots_[i] = entries_.size();
            return;
        }
        if (entries_[slots_[i] - 1].key == key) {
            return;  // a later area of a tag seen before
        }
    }
}

const OldAreaDropped* KeptAreaFields::find(const AreaTagKey& key) const
{
    if (slots_.empty()) {
        return nullptr;
    }
    for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i] == 0) {
            return nullptr;
        }
        const Entry& entry = entries_[slots_[i] - 1];
        if (entry.key == key) {
            return &entry.dropped;
        }
    }
}

void KeptAreaFields::resize(std::size_t slots)
{
    std::vector<std::size_t> fresh;
    fresh.reserve(slots);
    preferLargePages(fresh.data(), slots * sizeof(std::size_t));
    fresh.assign(slots, 0);
    slots_.swap(fresh);
    for (std::size_t place = 0; place < entries_.size(); ++place) {
        std::size_t i = slotOf(entries_[place].key);
        while (slots_[i] != 0) {
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = place + 1;
    }
}

std::size_t KeptAreaFields::slotOf(const AreaTagKey& key) const
{
    // The highest bits of the spread key pick the slot.
    const auto shift = static_cast<unsigned>(64 - std::countr_zero(slots_.size()));
    return shift == 64 ? 0 : static_cast<std::size_t>(SpreadTagKey{}(key) >> shift);
}

KeptAreaFields readKeptAreaFields(const InputFile& in, std::size_t chunkBytes)
{
    KeptAreaFields kept(static_cast<std::size_t>(in.size() / (sizeof(OldAreaImage) + 1) + 1));
    constexpr std::size_t tagBytes = sizeof(OldAreaImage::tag);
    constexpr std::size_t droppedAt = offsetof(OldAreaImage, oldValues);
    AreaChunks chunks(in, chunkBytes);
    while (chunks.next()) {
        for (const StoredArea& area : chunks.areas()) {
            const std::uint8_t* record = chunks.bytes() + area.at;
            OldAreaDropped dropped;
            std::memcpy(dropped.data(), record + droppedAt, dropped.size());
            kept.add(areaTagKey(std::span(record, tagBytes)), dropped);
        }
    }
    // A last record that the file cuts short counts where its tag is whole, with zeros for the
    // dropped bytes it lacks.
    const std::span<const std::uint8_t> piece = chunks.trailingPiece();
    if (piece.size() >= tagBytes) {
        OldAreaDropped dropped{};
        if (piece.size() > droppedAt) {
            std::copy(piece.begin() + droppedAt, piece.end(), dropped.begin());
        }
        kept.add(areaTagKey(piece.first(tagBytes)), dropped);
    }
    return kept;
}

}  // namespace zumgrade
