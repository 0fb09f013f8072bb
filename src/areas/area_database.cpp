#include "areas/area_database.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/data_file.h"

namespace zumgrade {
namespace {

void clearLinkSlots(AreaImage& image)
{
    image.links = {};
    image.next = {};
    image.previous = {};
}

}  // namespace

bool writeAreaList(AreaList& areas, std::FILE* out)
{
    for (AreaRecord& area : areas) {
        AreaImage image = area.image;
        clearLinkSlots(image);
        if (std::fwrite(&image, sizeof image, 1, out) != 1 || writeAddressList(area.links, out) != 1) {
            return false;
        }
    }
    return true;
}

namespace {

// The most areas that `bytes` of an area file can hold: every area takes at least 397 bytes (its
// record and the byte that ends its list).
std::size_t mostAreasIn(std::uint64_t bytes)
{
    return bytes == 0 ? 0 : static_cast<std::size_t>(bytes / 397 + 1);
}

// Reads areas until the stream holds no further whole record, each with its list read in sorted
// mode, and puts them into an area list: ascending tags, the first area of each tag. An area whose
// tag came before is dropped as soon as it has been read, so memory follows the areas kept, not the
// file's size. A list that the file cuts short ends there; its area stays with the entries read
// from it. `damage` receives a last list cut short and a trailing piece shorter than a record.
// May throw std::bad_alloc.
AreaList readAreas(std::FILE* in, std::uint64_t fileSize, InputDamage& damage)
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
        const std::size_t held = std::fread(&area.image, 1, sizeof area.image, in);
        if (held < sizeof area.image) {
            damage.trailingBytes = held;
            break;
        }
        clearLinkSlots(area.image);
        area.links = readAddressList(in, 1);
        // A list that ends properly leaves the stream short of its end; one cut short reaches it.
        damage.listCutShort = damage.listCutShort || std::feof(in) != 0;
        if (tags.isFirst(areaTagKey(area.image), areas.size(), [&](std::size_t i) { return areaTagKey(areas[i].image); })) {
            areas.push_back(std::move(area));
        }
    }
    return areaListFromRecords(std::move(areas));
}

}  // namespace

AreaList readAreaDatabase()
{
    const InputFile in = openForReading(areaDatabaseName);
    if (!in) {
        return {};
    }
    return readAreaDatabase(in.get());
}

AreaList readAreaDatabase(ReadReport& report)
{
    return readDataFile(areaDatabaseName, report, [](std::FILE* in, std::uint64_t size, InputDamage& damage) {
        return readAreas(in, size, damage);
    });
}

AreaList readAreaDatabase(std::FILE* in)
{
    InputDamage ignored;
    return readAreas(in, bytesLeftIn(in), ignored);
}

Outcome writeAreaDatabase(AreaList list, const NewFilePlace& place)
{
    AreaList areas = std::move(list);  // released on return, whether written or not
    AtomicFileWriter writer(areaDatabaseName, place);
    // After a failed write nothing is committed; the writer then removes its temporary file.
    const bool written = writer.ok() && writeAreaList(areas, writer.stream()) && writer.commit().ok();
    return written ? Outcome::success() : writer.outcome();
}

bool writeAreaDatabase(AreaList list)
{
    return writeAreaDatabase(std::move(list), NewFilePlace{}).ok();
}

}  // namespace zumgrade
