// A writer of configuration files in the 1.10 layout, for tests and sample data.
//
// The caller fills a model of the old file (the record image, the address list, the chain of items)
// and gets back the exact bytes of the file. Everything is written as given, also bytes that a
// reader is meant to ignore, so that a test can check that they are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "address/net_address.h"
#include "config/old_config_record.h"

namespace zumgrade::test {

// The record images are those of config/old_config_record.h, from which the loader reads too.
struct OldConfigFile {
    OldConfigImage image{};
    std::vector<NetAddress> addresses;  // written in this order, each behind a marker byte 1
    std::vector<OldConfigItem> items;   // written in this order, each behind `itemMarker`
    std::uint8_t itemMarker = 1;        // any non-zero byte announces an item
};

// A model of version 1.2 with every other byte zero, no addresses and no items.
OldConfigFile emptyOldConfig();

// The bytes of the file: the record image, the address list ending with a byte 0, the items, a
// byte 0. The record with no addresses and no items makes 5262 bytes.
std::vector<std::uint8_t> oldConfigBytes(const OldConfigFile& model);

}  // namespace zumgrade::test
