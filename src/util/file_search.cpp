/*
 * Copies each entry of the platform's directory search into the caller's record, which carries the
 * search handle from call to call. findFirstFile starts a search and findNextFile continues it
 * until a nonzero result; findClose is for a search left before that.
 */
#include "util/file_search.h"

#include <algorithm>

#include "platform/directory_search.h"

namespace zumgrade {
namespace {

void fill(FileFindRecord& record, const FoundEntry& entry, std::size_t nameLimit)
{
    record.count = 1;
    record.attributes = static_cast<std::uint8_t>(entry.attributes & 0xFF);
    record.time = entry.lastWriteTime;
    record.date = entry.lastWriteDate;
    record.size = entry.size;
    // The last bound leaves room for the NUL, so a longer name is cut.
    const std::size_t length = std::min({entry.name.size(), nameLimit, record.name.size() - 1});
    std::copy_n(entry.name.begin(), length, record.name.begin());
    record.name[length] = '\0';
}

}  // namespace

int findFirstFile(std::string_view pattern, FileFindRecord& record, std::uint16_t attributes)
{
    record.handle = -1;
    record.count = 1;
    FoundEntry entry;
    const int result = searchFirst(pattern, attributes, record.handle, entry);
    if (result != searchOk) {
        // The platform has closed the failed search already.
        record.count = 0;
        return result;
    }
    fill(record, entry, record.name.size() - 1);
    return 0;
}

int findNextFile(FileFindRecord& record)
{
    record.count = 1;
    FoundEntry entry;
    const int result = searchNext(record.handle, entry);
    if (result != searchOk) {
        record.count = 0;
        // The result of closing is dropped; the caller gets the reason the search stopped.
        searchClose(record.handle);
        return result;
    }
    fill(record, entry, findNextNameLimit);
    return 0;
}

int findClose(FileFindRecord& record)
{
    return searchClose(record.handle);
}

}  // namespace zumgrade
