#include "areas/old_area_database.h"

#include <new>
#include <utility>
#include <vector>

#include "address/stream_words.h"
#include "areas/area_stream.h"
#include "areas/old_area_record.h"
#include "platform/data_file.h"

namespace zumgrade {
namespace {

// Reads up to N bytes into the field; bytes that the file does not hold are left as they were.
template <std::size_t N>
bool readField(std::FILE* in, Bytes<N>& field, std::size_t* held = nullptr)
{
    const std::size_t got = std::fread(field.data(), 1, N, in);
    if (held != nullptr) {
        *held = got;
    }
    return got == N;
}

bool readOldRecord(std::FILE* from, AreaRecord& area, std::size_t& leftOver)
{
    return readOldAreaRecord(from, area, &leftOver) == 1;
}

}  // namespace

int readOldAreaRecord(std::FILE* in, AreaRecord& record, std::size_t* tagHeld)
{
    AreaImage& image = record.image;
    if (!readField(in, image.tag, tagHeld)) {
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
    for (std::size_t dropped = 0; dropped < std::size(OldAreaImage{}.oldValues); ++dropped) {
        readWord(in);  // the old record's last 20 bytes have no place in the current one
    }
    return 1;
}

AreaList loadOldAreaDatabase()
{
    ReadReport ignored;
    return loadOldAreaDatabase(ignored);
}

AreaList loadOldAreaDatabase(ReadReport& report)
{
    const InputFile in = openForReading(oldAreaDatabaseName);
    if (!in) {
        report = {in.openOutcome(), std::nullopt, {}};
        return {};
    }
    report.source = in.attributes();
    try {
        // An area whose record the file cuts short stays, with what was read of it.
        AreaList areas = readAreas(in.get(), in.size(), readOldRecord, &report.damage);
        report.outcome = in.readOutcome();
        return report.outcome ? std::move(areas) : AreaList{};
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return {};
    }
}

AreaList loadOldAreaDatabase(std::FILE* in, InputDamage* damage)
{
    // An area whose record the file cuts short stays, with what was read of it.
    return readAreas(in, bytesLeftIn(in), readOldRecord, damage);
}

}  // namespace zumgrade
