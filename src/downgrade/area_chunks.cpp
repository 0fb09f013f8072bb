#include "downgrade/area_chunks.h"

#include <algorithm>
#include <cstring>

#include "areas/area_record.h"
#include "areas/stored_list.h"
#include "downgrade/work_alongside.h"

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

AreaChunks::~AreaChunks()
{
    if (reading_.valid()) {
        reading_.wait();
    }
}

bool AreaChunks::next()
{
    if (done_) {
        return false;
    }
    areas_.clear();
    if (reading_.valid()) {
        const std::size_t got = reading_.get();
        chunk_.swap(ahead_);
        held_ = carried_ + got;
        ended_ = got < chunkBytes_;
    } else {
        ended_ = !readInto(chunk_, 0, chunkBytes_);
    }
    std::size_t whole = scanWholeAreas(std::span(chunk_).first(held_), areas_);
    // An area larger than a chunk: the chunk grows, by as much as it holds, until the area fits.
    while (areas_.empty() && !ended_) {
        ended_ = !readInto(chunk_, held_, std::max(chunkBytes_, held_));
        whole = scanWholeAreas(std::span(chunk_).first(held_), areas_);
    }
    if (ended_) {
        takeLastAreas(whole);
        done_ = true;
        return !areas_.empty();
    }
    // What follows the last whole area starts the next chunk, read while this one is worked on.
    carried_ = held_ - whole;
    if (ahead_.size() < carried_ + chunkBytes_) {
        ahead_.resize(carried_ + chunkBytes_);
    }
    std::memcpy(ahead_.data(), chunk_.data() + whole, carried_);
    reading_ = startAlongside([this] { return in_.readStraight(ahead_.data() + carried_, chunkBytes_); });
    return true;
}

bool AreaChunks::readInto(std::vector<std::uint8_t>& into, std::size_t at, std::size_t size)
{
    if (into.size() < at + size) {
        into.resize(at + size);
    }
    const std::size_t got = in_.readStraight(into.data() + at, size);
    held_ = at + got;
    return got == size;
}

void AreaChunks::takeLastAreas(std::size_t whole)
{
    const std::size_t rest = held_ - whole;
    if (rest < sizeof(AreaImage)) {
        damage_.trailingBytes = rest;
        trailingPiece_ = std::span(chunk_).subspan(whole, rest);
        return;
    }
    // The file ends inside the list: every marker in view is an entry's, the last entry perhaps
    // cut off.
    areas_.push_back({whole, (rest - sizeof(AreaImage)) / storedEntryBytes});
    damage_.listCutShort = true;
}

}  // namespace zumgrade
