#include "nodes/node_database.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

// The records are written straight from the list, this many at a time: a block small enough to
// stay in the cache between emptying its link slots and writing it.
constexpr std::ptrdiff_t recordsPerBlock = 1024;

}  // namespace

bool writeNodeList(NodeList& list, std::FILE* out)
{
    for (auto block = list.begin(); block != list.end();) {
        const auto blockEnd = block + std::min(recordsPerBlock, list.end() - block);
        for (auto record = block; record != blockEnd; ++record) {
            record->next = {};
            record->previous = {};
        }
        const auto count = static_cast<std::size_t>(blockEnd - block);
        if (std::fwrite(std::to_address(block), sizeof(NodeRecord), count, out) != count) {
            return false;
        }
        block = blockEnd;
    }
    return true;
}

Outcome writeNodeDatabase(NodeList list, const NewFilePlace& place)
{
    AtomicFileWriter writer(nodeDatabaseName, place);
    // After a failed write nothing is committed; the writer then removes its temporary file.
    const bool written = writer.ok() && writeNodeList(list, writer.stream()) && writer.commit();
    freeNodeList(list);
    return written ? Outcome::success() : writer.outcome();
}

int writeNodeDatabase(NodeList list)
{
    return writeNodeDatabase(std::move(list), NewFilePlace{}) ? 0 : -1;
}

NodeList readNodeDatabase()
{
    const InputFile file = openForReading(nodeDatabaseName);
    if (!file) {
        return {};
    }
    return readNodeDatabase(file.get());
}

NodeList readNodeDatabase(ReadReport& report)
{
    return readDataFile(nodeDatabaseName, report, [](std::FILE* in, std::uint64_t size, InputDamage& damage) {
        NodeList list = readNodeDatabase(in);
        damage.trailingBytes = size % sizeof(NodeRecord);
        return list;
    });
}

NodeList readNodeDatabase(std::FILE* file)
{
    // Every byte of a record comes from the file, so no defaults are needed.
    return nodeListOf(readWholeFile<NodeRecord>(file));
}

}  // namespace zumgrade
