#include "areas/area_stream.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "address/address_list.h"

namespace zumgrade {
namespace {

struct TagKeyHash {
    std::size_t operator()(const AreaTagKey& key) const noexcept
    {
        std::size_t h = 0;
        for (const std::uint64_t word : key.words) {
            h = (h ^ static_cast<std::size_t>(word)) * 0x100000001b3ULL;
        }
        return h;
    }
};

// Tells whether a tag comes for the first time. Tags that keep rising, as in a file written in
// order, cost one comparison each; the first tag out of order brings in a set of all tags kept.
class FirstOfEachTag {
public:
    // `most` is the most areas the file can hold, to size the set once it is needed.
    explicit FirstOfEachTag(std::size_t most) : most_(most) {}

    bool isFirst(const AreaTagKey& key, const std::vector<AreaRecord>& kept)
    {
        if (inOrder_) {
            if (kept.empty() || last_ < key) {
                last_ = key;
                return true;
            }
            if (key == last_) {
                return false;
            }
            inOrder_ = false;
            // Sized for every area the file can hold, within bounds: growing costs more.
            seen_.reserve(std::max(kept.size(), std::min<std::size_t>(most_, std::size_t{1} << 20)));
            for (const AreaRecord& area : kept) {
                seen_.insert(areaTagKey(area.image));
            }
        }
        return seen_.insert(key).second;
    }

private:
    std::size_t most_;
    bool inOrder_ = true;
    AreaTagKey last_;
    std::unordered_set<AreaTagKey, TagKeyHash> seen_;
};

}  // namespace

AreaList readAreas(std::FILE* in, std::uint64_t fileSize, AreaRecordReader readRecord, InputDamage* damage)
{
    std::vector<AreaRecord> areas;  // the first of each tag, in file order
    // Room for as many areas as the file can hold, so that the records are never moved as they
    // come; only what is filled takes memory. Where even the room cannot be had, the vector grows.
    const std::size_t most = mostAreasIn(fileSize);
    try {
        areas.reserve(most);
    } catch (const std::bad_alloc&) {
    }
    FirstOfEachTag tags(most);
    for (;;) {
        AreaRecord area;
        std::size_t leftOver = 0;
        if (!readRecord(in, area, leftOver)) {
            if (damage != nullptr) {
                damage->trailingBytes += leftOver;
            }
            break;
        }
        const bool recordCutShort = std::feof(in) != 0;
        area.links = readAddressList(in, 1);
        const bool listCutShort = !recordCutShort && std::feof(in) != 0;
        if (tags.isFirst(areaTagKey(area.image), areas)) {
            if (damage != nullptr) {
                damage->recordsCutShort += recordCutShort ? 1 : 0;
                damage->listCutShort = damage->listCutShort || listCutShort;
            }
            areas.push_back(std::move(area));
        }
    }
    return areaListFromRecords(std::move(areas));
}

std::size_t mostAreasIn(std::uint64_t bytes)
{
    return bytes == 0 ? 0 : static_cast<std::size_t>(bytes / 397 + 1);
}

}  // namespace zumgrade
