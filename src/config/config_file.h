// The configuration file zumek.cfg: the record image, the address list, then the item chain.
//
// File form: the 5443-byte ConfigImage (link slots written as zeros); the address list in its
// stream form; for each item a marker byte 1 and its 98-byte image (link slot zero); a byte 0.
#pragma once

#include <cstdio>
#include <functional>

#include "config/config_record.h"
#include "platform/atomic_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// Opened through the case-blind lookup, so this also reaches ZUMEK.CFG.
inline constexpr const char* configFileName = "zumek.cfg";

// Writes the configuration record to zumek.cfg, all or nothing. True when the whole file was
// written and put in place; on failure whatever stood under the name before is left as it was.
// Prints nothing: a caller that tells the user uses the form below.
bool writeConfig();

// How a write of zumek.cfg ended: success, or the first failure with the system's reason; and
// whether the new file could be created at all (the failure that the program tells as "Unable to
// open configuration file, zumek.cfg").
struct [[nodiscard]] ConfigWritten {
    Outcome outcome;
    bool created = false;
};

// The same, telling how it ended; `place` names the old file that the new one replaces (see
// AtomicFileWriter).
ConfigWritten writeConfig(const NewFilePlace& place);

// Writes `config` as the file holds it to a stream open for binary writing; the caller closes it.
// False at the first write that fails.
bool writeConfigTo(ConfigRecord& config, std::FILE* out);

// What loading zumek.cfg gave; the values are the results that the loader is known by.
enum class ConfigLoad {
    fresh = 1,          // there is no file: a fresh configuration was built
    loaded = 0,         // the file was loaded
    itemCutShort = -1,  // the file ended inside an item; the items before it are kept
};

// Asked once the record of a file whose layout version is not 1.3 has been read, with the version
// numbers it holds: true goes on, the record taken as 1.3; false refuses the file. The caller
// words the question and reads the answer.
using OtherVersionQuestion = std::function<bool(int versionMajor, int versionMinor)>;

// The answer of a caller that never takes a file of another layout version.
inline bool refuseOtherVersion(int, int) { return false; }

// Replaces globalConfig by the content of zumek.cfg, or by a fresh configuration when there is no
// file. Fails, telling nothing to the user, when the file holds less than a whole record (or
// cannot be read that far), and when its layout version is not 1.3 and `goOn` refuses it; the
// program ends with status 10 then.
Result<ConfigLoad> loadConfig(const OtherVersionQuestion& goOn);

// The same from a configuration file open for binary reading at its start; the caller closes it.
Result<ConfigLoad> loadConfig(std::FILE* in, const OtherVersionQuestion& goOn);

// Whether a failed loadConfig was the refusal of a file of another layout version (else the file
// held less than a record).
bool otherVersionRefused(const Outcome& loaded);

}  // namespace zumgrade
