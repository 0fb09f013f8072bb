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

// The most areas that `bytes` of an area file of either layout can hold: every area takes at least
// 397 bytes (its record and the byte that ends its list), but for a last one that the file cuts
// short.
std::size_t mostAreasIn(std::uint64_t bytes)
{
    return bytes == 0 ? 0 : static_cast<std::size_t>(bytes / 397 + 1);
}

}  // namespace

AreaList readAreas(std::FILE* in, std::uint64_t fileSize, const AreaLayout& layout, InputDamage& damage)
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
        const std::size_t held = layout.readImage(in, area.image);
        if (held < layout.leastHeld) {
            damage.trailingBytes = held;
            break;
        }
        if (held < sizeof(AreaImage)) {
            damage.recordsCutShort = 1;  // its list is cut off with it
        }
        area.links = readAddressList(in, 1);
        // A list that ends properly leaves the stream short of its end; one cut short reaches it.
        damage.listCutShort = damage.listCutShort || (held == sizeof(AreaImage) && std::feof(in) != 0);
        if (tags.isFirst(areaTagKey(area.image), areas)) {
            areas.push_back(std::move(area));
        }
    }
    return areaListFromRecords(std::move(areas));
}

}  // namespace zumgrade
