#include "areas/old_area_database.h"

#include <utility>
#include <vector>

#include "address/stream_words.h"
#include "platform/data_file.h"

namespace zumgrade {
namespace {

// Reads up to N bytes into the field; bytes that the file does not hold are left as they were.
template <std::size_t N>
bool readField(std::FILE* in, Bytes<N>& field)
{
    return std::fread(field.data(), 1, N, in) == N;
}

}  // namespace

int readOldAreaRecord(std::FILE* in, AreaRecord& record)
{
    AreaImage& image = record.image;
    if (!readField(in, image.tag)) {
        return 0;
    }
    // From here on an area is there; a file cut short leaves the rest of the record as it was.
    readField(in, image.text21);
    readField(in, image.text80a);
    readField(in, image.text80b);
    readField(in, image.filesListFormat);
    readField(in, image.filesListName);
    readField(in, image.switches);
    for (le16& value : image.values) {
        value = readWord(in);
    }
    for (int dropped = 0; dropped < 10; ++dropped) {
        readWord(in);  // the old record's last 20 bytes have no place in the current one
    }
    return 1;
}

AreaList loadOldAreaDatabase()
{
    const FilePtr in = openForReading(oldAreaDatabaseName);
    if (in == nullptr) {
        return {};
    }
    std::vector<AreaRecord> areas;  // in file order; the list sorts them once all are read
    areas.reserve(mostAreasIn(in.get()));  // so that the records are not moved as they come
    for (;;) {
        AreaRecord& area = areas.emplace_back();  // all zero, `reserved` included
        if (readOldAreaRecord(in.get(), area) == 0) {
            areas.pop_back();
            break;
        }
        // An area whose record or list the file cuts short stays, with what was read of it; the
        // list ends where the file does, and the next record read finds the end of the file.
        area.links = readAddressList(in.get(), 1);
    }
    return areaListFromRecords(std::move(areas));
}

}  // namespace zumgrade
