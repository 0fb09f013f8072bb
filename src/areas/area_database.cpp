#include "areas/area_database.h"

#include <cstdio>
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
    const FilePtr in = openForReading(areaDatabaseName);
    if (in == nullptr) {
        return {};
    }
    std::vector<AreaRecord> areas;  // in file order; the list sorts them once all are read
    areas.reserve(mostAreasIn(in.get()));  // so that the records are not moved as they come
    for (;;) {
        AreaRecord& area = areas.emplace_back();
        if (std::fread(&area.image, sizeof area.image, 1, in.get()) != 1) {
            areas.pop_back();
            break;  // end of file, or a trailing piece shorter than a record
        }
        clearLinkSlots(area.image);
        // A list that the file cuts short ends there; its area stays with the entries read from it,
        // and the next record read finds the end of the file.
        area.links = readAddressList(in.get(), 1);
    }
    return areaListFromRecords(std::move(areas));
}

bool writeAreaDatabase(AreaList&& list, std::string* reason)
{
    AreaList areas = std::move(list);  // released on return, whether written or not
    AtomicFileWriter writer(areaDatabaseName);
    bool written = false;
    if (writer.ok()) {
        const bool handedOver = writeAreas(areas, writer.stream());
        // After a failed write the stream keeps its error, so commit() refuses it: the temporary
        // file goes and error() names the system's reason.
        written = writer.commit() && handedOver;
    }
    if (!written && reason != nullptr) {
        *reason = writer.error();
    }
    return written;
}

}  // namespace zumgrade
