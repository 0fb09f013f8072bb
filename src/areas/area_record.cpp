#include "areas/area_record.h"

#include <algorithm>

#include "config/config_record.h"

namespace zumgrade {
namespace {

// Copies the text in `from` with its NUL; the bytes behind it stay as `to` had them. A text that
// fills its field without a NUL is copied whole.
template <std::size_t N>
void copyText(Bytes<N>& to, const Bytes<N>& from)
{
    const auto nul = std::find(from.begin(), from.end(), std::uint8_t{0});
    std::copy(from.begin(), nul == from.end() ? nul : nul + 1, to.begin());
}

}  // namespace

std::string areaTag(const AreaImage& image)
{
    const auto nul = std::find(image.tag.begin(), image.tag.end(), std::uint8_t{0});
    return std::string(image.tag.begin(), nul);
}

std::unique_ptr<AreaRecord> newArea(const Bytes<80>& filesListFormat, const Bytes<80>& filesListName)
{
    auto area = std::make_unique<AreaRecord>();
    area->links = newAddressList();
    copyText(area->image.filesListFormat, filesListFormat);
    copyText(area->image.filesListName, filesListName);
    area->image.switches[4] = 1;
    area->image.switches[6] = 1;
    return area;
}

std::unique_ptr<AreaRecord> newAreaFromConfig()
{
    return newArea(currentConfig().image.filesListFormat, currentConfig().image.filesListName);
}

}  // namespace zumgrade
