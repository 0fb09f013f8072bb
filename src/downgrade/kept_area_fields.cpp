/*
 * Builds a hash table from a kept area file and looks up the stored bytes by area tag. The reader
 * goes through the file chunk by chunk, turns each tag into a key and adds the areas in file
 * order, which is what lets the first of a repeated tag win. Entries stay in a vector in that
 * order while a separate slot table points into it, so growing rebuilds only the slots.
 */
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
    most = std::min(most, mostEntries);
    try {
        entries_.reserve(most);
        preferLargePages(entries_.data(), most * sizeof(Entry));
        // A third more slots than entries keeps the load within three quarters: 300 areas ask for
        // 401 slots and get 512. If this throws, slots_ stays empty and the first add makes 64.
        resize(std::bit_ceil(std::max<std::size_t>(64, most + most / 3 + 1)));
    } catch (const std::bad_alloc&) {
    }
}

void KeptAreaFields::add(const AreaTagKey& key, const OldAreaDropped& dropped)
{
    // Checked before the probe, because the loop below ends only at an empty slot or a match. With
    // 64 slots the 49th entry doubles the table.
    if (tooFull(entries_.size() + 1)) {
        resize(std::max<std::size_t>(64, 2 * slots_.size()));
    }
    const std::uint64_t spread = SpreadTagKey{}(key);
    for (std::size_t i = firstSlot(spread);; i = nextSlot(i)) {
        if (slots_[i] == 0) {
            if (entries_.size() == mostEntries) {
                throw std::bad_alloc();  // more areas than a slot can tell apart
            }
            slots_[i] = slotFor(spread, entries_.size());
            entries_.push_back({key, dropped});
            return;
        }
        // The low half of a slot is the place plus one, so that place 0 differs from an empty
        // slot. Equal hash bits do not prove equal tags, hence the key comparison.
        if (mayHold(slots_[i], spread) && entries_[(slots_[i] & 0xFFFFFFFF) - 1].key == key) {
            return;  // a later area of a tag seen before
        }
    }
}

const OldAreaDropped* KeptAreaFields::find(const AreaTagKey& key) const
{
    if (slots_.empty()) {
        return nullptr;
    }
    const std::uint64_t spread = SpreadTagKey{}(key);
    for (std::size_t i = firstSlot(spread); slots_[i] != 0; i = nextSlot(i)) {
        if (mayHold(slots_[i], spread)) {
            const Entry& entry = entries_[(slots_[i] & 0xFFFFFFFF) - 1];
            if (entry.key == key) {
                return &entry.dropped;
            }
        }
    }
    return nullptr;
}

void KeptAreaFields::prefetch(const AreaTagKey& key) const
{
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[firstSlot(SpreadTagKey{}(key))]);
    }
}

void KeptAreaFields::prefetchEntry(const AreaTagKey& key) const
{
    // Only the first slot is followed, so after a collision this may fetch another key's entry;
    // find still gives the right answer.
    if (!slots_.empty()) {
        const Slot slot = slots_[firstSlot(SpreadTagKey{}(key))];
        if (slot != 0) {
            __builtin_prefetch(&entries_[(slot & 0xFFFFFFFF) - 1]);
        }
    }
}

void KeptAreaFields::resize(std::size_t slots)
{
    std::vector<Slot> fresh;
    fresh.reserve(slots);
    preferLargePages(fresh.data(), slots * sizeof(Slot));
    fresh.assign(slots, 0);
    slots_.swap(fresh);
    // For 64 slots the shift is 58, leaving the top six bits as an index from 0 to 63.
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    for (std::size_t place = 0; place < entries_.size(); ++place) {
        const std::uint64_t spread = SpreadTagKey{}(entries_[place].key);
        std::size_t i = firstSlot(spread);
        // No key comparison is needed here, as add lets each key into entries_ once.
        while (slots_[i] != 0) {
            i = nextSlot(i);
        }
        slots_[i] = slotFor(spread, place);
    }
}

std::size_t KeptAreaFields::firstSlot(std::uint64_t spread) const
{
    // Shifting a 64-bit value by 64 is undefined, and shift_ is 64 until the first resize.
    return shift_ == 64 ? 0 : static_cast<std::size_t>(spread >> shift_);
}

KeptAreaFields::Slot KeptAreaFields::slotFor(std::uint64_t spread, std::size_t place)
{
    return (spread & 0xFFFFFFFF) << 32 | (place + 1);
}

KeptAreaFields readKeptAreaFields(const InputFile& in, std::size_t chunkBytes)
{
    KeptAreaFields kept(static_cast<std::size_t>(in.size() / (sizeof(OldAreaImage) + 1) + 1));
    constexpr std::size_t tagBytes = sizeof(OldAreaImage::tag);
    constexpr std::size_t droppedAt = offsetof(OldAreaImage, oldValues);
    // The keys of a chunk's areas come first, so that the slots of those a little ahead are
    // fetched while one is added.
    constexpr std::size_t ahead = 8;
    std::vector<AreaTagKey> keys;
    AreaChunks chunks(in, chunkBytes);
    while (chunks.next()) {
        const std::span<const StoredArea> areas = chunks.areas();
        keys.resize(areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i) {
            keys[i] = areaTagKey(std::span(chunks.bytes() + areas[i].at, tagBytes));
        }
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (i + ahead < areas.size()) {
                kept.prefetch(keys[i + ahead]);
            }
            OldAreaDropped dropped;
            std::memcpy(dropped.data(), chunks.bytes() + areas[i].at + droppedAt, dropped.size());
            kept.add(keys[i], dropped);
        }
    }
    // A last record that the file cuts short counts where its tag is whole, with zeros for the
    // dropped bytes it lacks.
    const std::span<const std::uint8_t> piece = chunks.trailingPiece();
    if (piece.size() >= tagBytes) {
        OldAreaDropped dropped{};
        // A piece ending five bytes into the dropped field gives those five bytes, then zeros; one
        // ending earlier gives zeros alone.
        if (piece.size() > droppedAt) {
            std::copy(piece.begin() + droppedAt, piece.end(), dropped.begin());
        }
        kept.add(areaTagKey(piece.first(tagBytes)), dropped);
    }
    return kept;
}

}  // namespace zumgrade
