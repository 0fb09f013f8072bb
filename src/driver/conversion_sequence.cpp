#include "driver/conversion_sequence.h"

#include <cstdio>
#include <string>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "driver/stop_reasons.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"

namespace zumgrade {
namespace {

constexpr int statusConfigNotLoaded = 2;
constexpr int statusCannotWrite = 3;
constexpr int statusCannotRead = 4;

// A new file that is not in place ends the run: going on would report success without it.
int cannotWrite(const char* fileName, const std::string& reason)
{
    std::printf("  ERROR : Cannot write %s\n", fileName);
    std::printf("  %s\n\n", reason.c_str());
    return statusCannotWrite;
}

// An old file that was not read whole gives no new file: it would lack what could not be read.
int cannotRead(const char* fileName, const Outcome& outcome)
{
    std::printf("  ERROR : Cannot read %s\n", fileName);
    std::printf("  %s\n\n", outcome.reason().c_str());
    return statusCannotRead;
}

}  // namespace

int runConversionSequence(const OriginalNames& names)
{
    std::string reason;

    // The configuration comes first: every new node record takes its flavour from it.
    std::printf("  Converting old configuration file\n");
    ReadReport configRead;
    if (loadOldConfig(configRead) == 0) {
        std::printf("  WARNING : Could not load old configuration properly\n");
        return statusConfigNotLoaded;
    }
    warnAboutDamage("ZUMEK.C11", configRead.damage);
    if (!writeConfig(&reason, {names[0], configRead.source})) {
        return cannotWrite("ZUMEK.CFG", reason);
    }

    std::printf("  Converting old area database\n");
    ReadReport areasRead;
    AreaList areas = loadOldAreaDatabase(areasRead);
    if (!areasRead.outcome) {
        return cannotRead("ZUMEK.A11", areasRead.outcome);
    }
    warnAboutDamage("ZUMEK.A11", areasRead.damage);
    if (!writeAreaDatabase(std::move(areas), &reason, {names[1], areasRead.source})) {
        return cannotWrite("ZUMEK.ARE", reason);
    }

    std::printf("  Converting old nodes database\n");
    ReadReport nodesRead;
    NodeList nodes = loadOldNodeDatabase(nodesRead);
    if (!nodesRead.outcome) {
        return cannotRead("ZUMEK.N11", nodesRead.outcome);
    }
    warnAboutDamage("ZUMEK.N11", nodesRead.damage);
    if (writeNodeDatabase(std::move(nodes), &reason, {names[2], nodesRead.source}) != 0) {
        return cannotWrite("ZUMEK.NOD", reason);
    }

    std::printf("\n  Conversion Sucessful\n\n");
    return 0;
}

}  // namespace zumgrade
