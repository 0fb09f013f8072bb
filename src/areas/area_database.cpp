#include "areas/area_database.h"

#include <cstdio>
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

// Hands every area to the stream. False at the first area that could not be handed over whole.
bool writeAreas(AreaList& areas, std::FILE* out)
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

}  // namespace

AreaList readAreaDatabase()
{
    const InputFile in = openForReading(areaDatabaseName);
    if (!in) {
        return {};
    }
    return readAreaDatabase(in.get());
}

AreaList readAreaDatabase(std::FILE* in)
{
    // A trailing piece shorter than a record ends the reading like the end of the file.
    return readAreas(in, bytesLeftIn(in), [](std::FILE* from, AreaRecord& area, std::size_t& leftOver) {
        leftOver = std::fread(&area.image, 1, sizeof area.image, from);
        if (leftOver != sizeof area.image) {
            return false;
        }
        clearLinkSlots(area.image);
        return true;
    });
}

bool writeAreaDatabaseTo(std::FILE* out, AreaList& list)
{
    return writeAreas(list, out);
}

bool writeAreaDatabase(AreaList&& list, std::string* reason, const NewFilePlace& place)
{
    AreaList areas = std::move(list);  // released on return, whether written or not
    AtomicFileWriter writer(areaDatabaseName, place);
    // After a failed write nothing is committed; the writer then removes its temporary file.
    const bool written = writer.ok() && writeAreas(areas, writer.stream()) && writer.commit();
    if (!written && reason != nullptr) {
        *reason = writer.error();
    }
    return written;
}

}  // namespace zumgrade
