#include "old_node_writer.h"

#include <cstdio>
#include <cstring>

namespace zumgrade::test {

std::vector<std::uint8_t> oldNodeBytes(std::span<const OldNodeRecord> records)
{
    std::vector<std::uint8_t> bytes(records.size_bytes());
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), records.data(), bytes.size());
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
    return std::fclose(file) == 0 && written;
}

}  // namespace zumgrade::test
