#include "driver/conversion_sequence.h"

#include <cstdio>
#include <string>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"

namespace zumgrade {
namespace {

constexpr int statusConfigNotLoaded = 2;
constexpr int statusCannotWrite = 3;

// A new file that is not in place ends the run: going on would report success without it.
int cannotWrite(const char* fileName, const std::string& reason)
{
    std::printf("  ERROR : Cannot write %s\n", fileName);
    std::printf("  %s\n\n", reason.c_str());
    return statusCannotWrite;
}

}  // namespace

int runConversionSequence()
{
    std::string reason;

    // The configuration comes first: every new node record takes its flavour from it.
    std::printf("  Converting old configuration file\n");
    if (loadOldConfig() == 0) {
        std::printf("  WARNING : Could not load old configuration properly\n");
        return statusConfigNotLoaded;
    }
    if (!writeConfig(&reason)) {
        return cannotWrite("ZUMEK.CFG", reason);
    }

    std::printf("  Converting old area database\n");
    if (!writeAreaDatabase(loadOldAreaDatabase(), &reason)) {
        return cannotWrite("ZUMEK.ARE", reason);
    }

    std::printf("  Converting old nodes database\n");
    if (writeNodeDatabase(loadOldNodeDatabase(), &reason) != 0) {
        return cannotWrite("ZUMEK.NOD", reason);
    }

    std::printf("\n  Conversion Sucessful\n\n");
    return 0;
}

}  // namespace zumgrade
