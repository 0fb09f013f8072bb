/*
 * Lays old node records end to end, with no header or count, either in memory or straight into a
 * file.
 */
#include "old_node_writer.h"

#include <cstdio>

#include "support/record_bytes.h"

namespace zumgrade::test {

std::vector<std::uint8_t> oldNodeBytes(std::span<const OldNodeRecord> records)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(records.size_bytes());
    for (const OldNodeRecord& record : records) {
        appendImage(bytes, record);
    }
    return bytes;
}

bool writeOldNodeFile(const std::string& name, std::span<const OldNodeRecord> records)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(records.data(), sizeof(OldNodeRecord), records.size(), file) == records.size();
    // Closing comes first in the expression, so it happens even after a short write; a failed
    // final flush also gives false.
    return std::fclose(file) == 0 && written;
}

}  // namespace zumgrade::test
