#include "nodes/node_database.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

// Records are gathered into blocks of this many before each write.
constexpr std::size_t recordsPerBlock = 1024;

// Writes the records' images with their link slots as zeros. On a failed write returns false with
// errno as the write left it.
bool writeRecords(const NodeList& list, std::FILE* out)
{
    std::vector<NodeRecord> block;
    block.reserve(recordsPerBlock);
    auto flush = [&] {
        const bool written = std::fwrite(block.data(), sizeof(NodeRecord), block.size(), out) == block.size();
        block.clear();
        return written;
    };
    for (const NodeRecord& record : list) {
        NodeRecord& image = block.emplace_back(record);
        image.next = {};
        image.previous = {};
        if (block.size() == recordsPerBlock && !flush()) {
            return false;
        }
    }
    return flush();
}

}  // namespace

int writeNodeDatabase(NodeList list, std::string* reason)
{
    AtomicFileWriter writer(nodeDatabaseName);
    bool written = writer.ok() && writeRecords(list, writer.stream());
    const int writeError = errno;
    freeNodeList(list);

    // After a failed write nothing is committed; the writer then removes its temporary file.
    if (written) {
        written = writer.commit();
    }
    if (!written && reason != nullptr) {
        *reason = !writer.error().empty() ? writer.error() : std::string(std::strerror(writeError));
    }
    return written ? 0 : -1;
}

NodeList readNodeDatabase()
{
    NodeList list;
    FilePtr file = openForReading(nodeDatabaseName);
    if (!file) {
        return list;
    }
    // Every byte of a record comes from the file, so no defaults are needed.
    NodeRecord record{};
    while (std::fread(&record, sizeof record, 1, file.get()) == 1) {
        addNodeInOrder(list, record);
    }
    return list;
}

}  // namespace zumgrade
