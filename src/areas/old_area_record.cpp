/*
 * Converts area images by copying the byte ranges that both layouts share, and finds which
 * addresses of a stored list remain once sorted and freed of repeats.
 */
#include "areas/old_area_record.h"

#include <algorithm>
#include <cstring>

#include "address/net_address.h"
#include "platform/first_of_each_key.h"

namespace zumgrade {

void convertOldAreaRecord(std::span<const std::uint8_t> old, AreaImage& image)
{
    constexpr std::size_t valuesAt = offsetof(OldAreaImage, values);
    // The copy stops before the values so that one cut in half is not taken over: 373 bytes give
    // values[0], but values[1] needs 374 and becomes 0.
    std::memcpy(&image, old.data(), std::min(old.size(), valuesAt));
    for (std::size_t i = 0; i < std::size(image.values); ++i) {
        const std::size_t at = valuesAt + 2 * i;
        image.values[i] = old.size() >= at + 2 ? static_cast<std::int16_t>(old[at] | old[at + 1] << 8) : std::int16_t{0};
    }
}

OldAreaImage downgradeAreaRecord(const AreaImage& image, const OldAreaDropped* kept)
{
    OldAreaImage old{};
    static_assert(offsetof(OldAreaImage, oldValues) == offsetof(AreaImage, links));
    std::memcpy(static_cast<void*>(&old), &image, offsetof(OldAreaImage, oldValues));
    if (kept != nullptr) {
        std::memcpy(static_cast<void*>(&old.oldValues), kept->data(), kept->size());
    }
    return old;
}

void keptLinkPlaces(const std::uint8_t* addresses, std::size_t count, std::vector<LinkPlace>& kept)
{
    kept.clear();
    bool ascending = true;
    for (std::size_t i = 0; i < count; ++i) {
        NetAddress address;
        std::memcpy(&address, addresses + i * sizeof(NetAddress), sizeof address);
        kept.push_back({addressOrderKey(address), i});
        ascending = ascending && (i == 0 || kept[i - 1].key < kept[i].key);
    }
    // Strictly ascending keys need no sort; an equal neighbour clears the flag too, so for keys 5,
    // 5 the second entry is dropped here.
    if (!ascending) {
        sortKeepingFirstOfEachKey(kept);
    }
}

}  // namespace zumgrade
