#include "areas/area_stream.h"

#include <utility>
#include <vector>

#include "address/address_list.h"
#include "platform/data_file.h"

namespace zumgrade {

AreaList readAreas(std::FILE* in, AreaRecordReader readRecord)
{
    std::vector<AreaRecord> areas;  // in file order; the list sorts them once all are read
    areas.reserve(mostAreasIn(in));  // so that the records are not moved as they come
    for (;;) {
        AreaRecord& area = areas.emplace_back();
        if (!readRecord(in, area)) {
            areas.pop_back();
            break;
        }
        area.links = readAddressList(in, 1);
    }
    return areaListFromRecords(std::move(areas));
}

std::size_t mostAreasIn(std::FILE* in)
{
    const std::size_t left = bytesLeftIn(in);
    return left == 0 ? 0 : left / 397 + 1;
}

}  // namespace zumgrade
