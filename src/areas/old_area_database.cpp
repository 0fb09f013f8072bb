#include "areas/old_area_database.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "areas/area_stream.h"
#include "areas/old_area_record.h"
#include "platform/data_file.h"

namespace zumgrade {
namespace {

constexpr std::size_t tagBytes = sizeof(AreaImage{}.tag);

// Reads one old record into the image as readOldAreaRecord does, in one read; returns how many of
// its bytes the file held.
std::size_t readOldAreaImage(std::FILE* in, AreaImage& image)
{
    std::array<std::uint8_t, sizeof(OldAreaImage)> bytes;
    const std::size_t held = std::fread(bytes.data(), 1, bytes.size(), in);
    if (held < tagBytes) {
        return held;
    }
    // The bytes up to the 16-bit values land where they stand; what the file does not hold stays.
    constexpr std::size_t valuesAt = offsetof(OldAreaImage, values);
    std::memcpy(&image, bytes.data(), std::min(held, valuesAt));
    // Each 16-bit value is whole or 0; the old record's last 20 bytes have no place in the
    // current one.
    for (std::size_t i = 0; i < std::size(image.values); ++i) {
        const std::size_t at = valuesAt + 2 * i;
        image.values[i] = held >= at + 2 ? static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8) : std::int16_t{0};
    }
    return held;
}

// An area whose record the file cuts short after its tag stays, with what was read of it.
constexpr AreaLayout oldAreaLayout{readOldAreaImage, tagBytes};

}  // namespace

int readOldAreaRecord(std::FILE* in, AreaRecord& record)
{
    return readOldAreaImage(in, record.image) >= tagBytes ? 1 : 0;
}

AreaList loadOldAreaDatabase()
{
    ReadReport ignored;
    return loadOldAreaDatabase(ignored);
}

AreaList loadOldAreaDatabase(ReadReport& report)
{
    // An area whose record the file cuts short stays, with what was read of it.
    return readDataFile(oldAreaDatabaseName, report, [](std::FILE* in, std::uint64_t size, InputDamage& damage) {
        return readAreas(in, size, oldAreaLayout, damage);
    });
}

AreaList loadOldAreaDatabase(std::FILE* in, InputDamage* damage)
{
    InputDamage found;
    AreaList areas = readAreas(in, bytesLeftIn(in), oldAreaLayout, found);
    if (damage != nullptr) {
        *damage = found;
    }
    return areas;
}

}  // namespace zumgrade
