// A writer of the old (1.10) node database, for tests and sample data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nodes/old_node_record.h"

namespace zumgrade::test {

// The bytes of an old node database holding these records in this order.
std::vector<std::uint8_t> oldNodeBytes(std::span<const OldNodeRecord> records);

// Writes them as the file `name`, replacing it. False when the file cannot be written whole.
bool writeOldNodeFile(const std::string& name, std::span<const OldNodeRecord> records);

}  // namespace zumgrade::test
