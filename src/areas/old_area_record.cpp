#include "areas/old_area_record.h"

#include <algorithm>
#include <cstring>

namespace zumgrade {

void convertOldAreaRecord(std::span<const std::uint8_t> old, AreaImage& image)
{
    constexpr std::size_t valuesAt = offsetof(OldAreaImage, values);
    std::memcpy(&image, old.data(), std::min(old.size(), valuesAt));
    for (std::size_t i = 0; i < std::size(image.values); ++i) {
        const std::size_t at = valuesAt + 2 * i;
        image.values[i] = old.size() >= at + 2 ? static_cast<std::int16_t>(old[at] | old[at + 1] << 8) : std::int16_t{0};
    }
}

}  // namespace zumgrade
