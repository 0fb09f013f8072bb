/*
 * Each load gathers the areas into a set, sorts it and builds the area list from that; the stream
 * overload lets std::bad_alloc reach its caller.
 */
#include "areas/old_area_database.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "areas/old_area_record.h"
#include "areas/old_area_set.h"
#include "platform/data_file.h"

namespace zumgrade {

int readOldAreaRecord(std::FILE* in, AreaRecord& record)
{
    std::array<std::uint8_t, sizeof(OldAreaImage)> bytes;
    const std::size_t held = std::fread(bytes.data(), 1, bytes.size(), in);
    if (held < sizeof(AreaImage{}.tag)) {
        return 0;
    }
    // The array starts uninitialised, so only the bytes read are passed on: with 100 held, the
    // image receives bytes 0 to 99.
    convertOldAreaRecord(std::span(bytes).first(held), record.image);
    return 1;
}

AreaList loadOldAreaDatabase()
{
    ReadReport ignored;
    return loadOldAreaDatabase(ignored);
}

AreaList loadOldAreaDatabase(ReadReport& report)
{
    OldAreaSet kept = readOldAreaSet(report);
    if (!report.outcome) {
        return {};
    }
    // Sorting and building may still run out of memory after a good read, which then has to be
    // reported as a failure.
    try {
        sortOldAreaSet(kept);
        return areaListOf(kept);
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return {};
    }
}

AreaList loadOldAreaDatabase(std::FILE* in, InputDamage* damage)
{
    OldAreaSet kept = readOldAreaSet(in, bytesLeftIn(in));
    if (damage != nullptr) {
        *damage = kept.damage;
    }
    sortOldAreaSet(kept);
    return areaListOf(kept);
}

}  // namespace zumgrade
