#include "areas/area_stream.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "address/address_list.h"

namespace zumgrade {
namespace {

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
    FirstOfEachTag tags(std::min<std::size_t>(most, std::size_t{1} << 20));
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
        if (tags.isFirst(areaTagKey(area.image), areas.size(), [&](std::size_t i) { return areaTagKey(areas[i].image); })) {
            areas.push_back(std::move(area));
        }
    }
    return areaListFromRecords(std::move(areas));
}

}  // namespace zumgrade
