/*
 * Words the configuration module's results for the user. Loading and writing tell theirs at once
 * through reportError, while the old configuration's failure is returned as a line for the caller
 * to print.
 */
#include "driver/config_loading.h"

#include <utility>

#include "platform/console_key.h"
#include "screen/text_output.h"

namespace zumgrade {

Result<ConfigLoad> loadConfigAsking()
{
    Result<ConfigLoad> loaded = loadConfig([](int, int) {
        reportError("Configuration files appear to be for wrong version.\n");
        reportError("Continue? (y/N) : ");
        const int key = readConsoleKey();
        reportError("\n\n");
        return key == 'y' || key == 'Y';
    });
    // A refusal at the prompt is not told as a read error: the user has just given that answer.
    if (!loaded && !otherVersionRefused(loaded.outcome())) {
        reportError("Error reading configuration file\n");
    }
    return loaded;
}

Outcome writeConfigTelling(const NewFilePlace& place)
{
    ConfigWritten written = writeConfig(place);
    if (!written.created) {
        reportError("Unable to open configuration file, zumek.cfg\n");
    }
    return std::move(written.outcome);
}

// The order of the tests matters: version numbers count only after a good read. A minor number of
// 21 is shown as 22.
std::string oldConfigNotLoadedLine(const ReadReport& report, const OldConfigRead& read)
{
    if (!report.source) {
        return "  Open of ZUMEK.C11 failed\n";
    }
    if (!report.outcome) {
        return "  " + report.outcome.reason() + "\n";  // the numbers may not have been read
    }
    if (!read.versionFits) {
        return "  Config version numbers (" + std::to_string(read.versionMajor) + "." +
               std::to_string(read.versionMinor + 1) + ") wrong\n";
    }
    return {};
}

}  // namespace zumgrade
