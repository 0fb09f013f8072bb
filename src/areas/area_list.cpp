#include "areas/area_list.h"

#include <utility>

namespace zumgrade {

bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record)
{
    if (record == nullptr) {
        return false;
    }
    std::string tag = areaTag(record->image);
    auto& records = list.records_;

    // In-order input: a tag above the last one goes to the tail, with end() as an exact hint.
    if (records.empty() || std::prev(records.end())->first < tag) {
        records.emplace_hint(records.end(), std::move(tag), std::move(record));
        return true;
    }
    const auto place = records.lower_bound(tag);
    if (place->first == tag) {
        return false;  // `record` and its list are released here
    }
    records.emplace_hint(place, std::move(tag), std::move(record));
    return true;
}

void freeAreaList(AreaList& list)
{
    list.records_.clear();
}

}  // namespace zumgrade
