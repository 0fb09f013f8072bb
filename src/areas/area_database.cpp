#include "areas/area_database.h"

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "areas/area_stream.h"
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

// A current record is there only when it is whole; a trailing piece shorter than a record ends the
// reading like the end of the file.
std::size_t readCurrentAreaImage(std::FILE* in, AreaImage& image)
{
    const std::size_t held = std::fread(&image, 1, sizeof image, in);
    clearLinkSlots(image);
    return held;
}

constexpr AreaLayout currentAreaLayout{readCurrentAreaImage, sizeof(AreaImage)};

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
        return readAreas(in, size, currentAreaLayout, damage);
    });
}

AreaList readAreaDatabase(std::FILE* in)
{
    InputDamage ignored;
    return readAreas(in, bytesLeftIn(in), currentAreaLayout, ignored);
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
