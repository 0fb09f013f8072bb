// The configuration file zumek.cfg: the record image, the address list, then the item chain.
//
// File form: the 5443-byte ConfigImage (link slots written as zeros); the address list in its
// stream form; for each item a marker byte 1 and its 98-byte image (link slot zero); a byte 0.
#pragma once

#include <cstdio>

#include "config/config_record.h"
#include "platform/atomic_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// Opened through the case-blind lookup, so this also reaches ZUMEK.CFG.
inline constexpr const char* configFileName = "zumek.cfg";

// Writes the configuration record to zumek.cfg, all or nothing. True when the whole file was
// written and put in place; on failure whatever stood under the name before is left as it was. A
// file that cannot be created is also reported as "Unable to open configuration file, zumek.cfg".
bool writeConfig();

// The same, with the system's reason on failure; `place` names the old file that the new one
// replaces (see AtomicFileWriter).
Outcome writeConfig(const NewFilePlace& place);

// Writes `config` as the file holds it to a stream open for binary writing; the caller closes it.
// False at the first write that fails.
bool writeConfigTo(ConfigRecord& config, std::FILE* out);

// Replaces globalConfig by the content of zumek.cfg. Returns 1 when there is no file (a fresh
// configuration was built), 0 when the file was loaded, -1 when the file ended inside an item (the
// items before it are kept). Ends the program with status 10 when the file is shorter than a
// record, or when its layout version is not 1.3 and the user does not answer the question with y.
int loadConfig();

// The same from a configuration file open for binary reading at its start; the caller closes it.
int loadConfig(std::FILE* in);

}  // namespace zumgrade
