// The configuration file of the 1.10 layout (zumek.c11) and its conversion. Its layout is in
// config/old_config_record.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "address/net_address.h"
#include "config/config_record.h"
#include "config/old_config_record.h"
#include "platform/data_file.h"
#include "platform/input_damage.h"

namespace zumgrade {

// Opened through the case-blind lookup, so this also reaches ZUMEK.C11.
inline constexpr const char* oldConfigFileName = "zumek.c11";

// What reading an old configuration file gave, for a caller that tells the user itself.
struct OldConfigRead {
    bool versionFits = false;  // the minor number is 2; otherwise nothing behind it was read
    int versionMajor = 0;      // as the file stores them
    int versionMinor = 0;
    InputDamage damage;        // what the file cut short, and bytes behind the item chain
};

// Fills `config` from an old configuration file open for binary reading at its start, as
// loadOldConfig fills globalConfig, and prints nothing. After a version that does not fit,
// `config` holds only the version numbers. The caller closes the file and looks at its error state.
OldConfigRead readOldConfigFile(std::FILE* in, ConfigRecord& config);
// The same into globalConfig.
OldConfigRead readOldConfigFile(std::FILE* in);

// Fills globalConfig from zumek.c11 as readOldConfigFile does, and prints nothing. `report` tells
// whether the file could be opened and read whole (a read that fails, an I/O error and not the
// end of the file, or too little memory, is a failed load) and, once it was open, the mode, owner
// and group of the file and the damage that was converted.
OldConfigRead readOldConfig(ReadReport& report);

// Fills globalConfig from zumek.c11 in the current layout. Returns 1 when the file was read (a
// file cut short included), 0 when it cannot be opened or read, or its minor number is not 2.
// Prints nothing: the caller tells the reason of a 0 from readOldConfig.
int loadOldConfig();

// The same for an old configuration file open for binary reading at its start; the caller
// closes it. Returns 0 only for a wrong minor number.
int loadOldConfig(std::FILE* in);

// An old configuration in memory, as its file holds it: the record image, the addresses of its
// list in stored order and the items of its chain in chain order.
struct OldConfigFile {
    OldConfigImage image{};
    std::vector<NetAddress> addresses;
    std::vector<OldConfigItem> items;
};

// The old configuration that converts back into `config`: every field in its 1.10 place, the
// minor number one lower, the flag byte non-zero for a switches[1] of 1 and zero for 2. What the
// conversion drops (the three words behind the version numbers, each slot's old word, each item's
// old link by position, the flag's exact non-zero value) comes from `kept`, the old file the
// configuration was converted from, when given; else it is zero (and a non-zero flag is 1). The
// new fields that the old layout has no place for (switches[0], extensionBlock, each slotWord)
// are not carried.
OldConfigFile downgradeConfig(const ConfigRecord& config, const OldConfigFile* kept);

// The bytes of the old configuration file: the image, the address list in stream form, and for
// each item a marker byte 1 and its 96 bytes, then a byte 0.
std::vector<std::uint8_t> oldConfigFileBytes(const OldConfigFile& old);

// Reads an old configuration file open for binary reading at its start as it stands, without
// converting it: a record cut short keeps zeros where the file ends, a list or chain cut short
// keeps its whole entries. Says nothing of the version; the caller looks at the stream's error
// state. May throw std::bad_alloc.
OldConfigFile readOldConfigFileAsStored(std::FILE* in);

}  // namespace zumgrade
