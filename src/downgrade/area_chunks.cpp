#include "downgrade/area_chunks.h"

#include <algorithm>
#include <cstring>

#include "areas/area_record.h"
#include "areas/stored_list.h"

namespace zumgrade {

std::size_t scanWholeAreas(std::span<const std::uint8_t> bytes, std::vector<StoredArea>& areas)
{
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    for (;;) {
        if (size - at < sizeof(AreaImage)) {
            return at;
        }
        std::size_t entry = at + sizeof(AreaImage);
        std::size_t entries = 0;
        while (entry < size && bytes[entry] != 0) {
            if (size - entry < storedEntryBytes) {
                return at;
            }
            entry += storedEntryBytes;
            ++entries;
        }
        if (entry == size) {
            return at;  // its end marker is not in view
        }
        areas.push_back({at, entries});
        at = entry + 1;
    }
}

AreaChunks::AreaChunks(const InputFile& in, std::size_t chunkBytes) : in_(in), chunkBytes_(chunkBytes) {}

bool AreaChunks::next()
{
    if (ended_) {
        return false;
    }
    areas_.clear();
    // What followed the last whole area of the chunk before starts this one.
    if (handedOut_ != 0) {
        std::memmove(chunk_.data(), chunk_.data() + handedOut_, held_ - handedOut_);
        held_ -= handedOut_;
        handedOut_ = 0;
    }
    // An area larger than a chunk: the chunk grows, by as much as it holds, until the area fits.
    do {
        ended_ = !readMore(std::max(chunkBytes_, held_));
        handedOut_ = scanWholeAreas(std::span(chunk_).first(held_), areas_);
    } while (areas_.empty() && !ended_);
    if (ended_) {
        takeLastAreas();
    }
    return !areas_.empty();
}

bool AreaChunks::readMore(std::size_t size)
{
    if (chunk_.size() < held_ + size) {
        chunk_.resize(held_ + size);
    }
    const std::size_t got = in_.readStraight(chunk_.data() + held_, size);
    held_ += got;
    return got == size;
}

void AreaChunks::takeLastAreas()
{
    const std::size_t rest = held_ - handedOut_;
    if (rest < sizeof(AreaImage)) {
        damage_.trailingBytes = rest;
        trailingPiece_ = std::span(chunk_).subspan(handedOut_, rest);
        return;
    }
    // The file ends inside the list: every marker in view is an entry's, the last entry perhaps
    // cut off.
    areas_.push_back({handedOut_, (rest - sizeof(AreaImage)) / storedEntryBytes});
    damage_.listCutShort = true;
}

}  // namespace zumgrade
