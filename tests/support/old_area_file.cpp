#include "old_area_file.h"

#include <array>
#include <bit>

namespace zumgrade::test {
namespace {

template <typename Image>
void appendImage(std::vector<std::uint8_t>& bytes, const Image& image)
{
    const auto imageBytes = std::bit_cast<std::array<std::uint8_t, sizeof(Image)>>(image);
    bytes.insert(bytes.end(), imageBytes.begin(), imageBytes.end());
}

}  // namespace

std::vector<std::uint8_t> oldAreaFileBytes(const std::vector<OldArea>& areas)
{
    std::vector<std::uint8_t> bytes;
    for (const OldArea& area : areas) {
        appendImage(bytes, area.image);
        for (const NetAddress& address : area.links) {
            bytes.push_back(1);
            appendImage(bytes, address);
        }
        bytes.push_back(0);
    }
    return bytes;
}

}  // namespace zumgrade::test
