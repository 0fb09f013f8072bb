// What a program tells the user about loading a configuration file, worded from what the
// configuration module's loaders give.
#pragma once

#include <string>

#include "config/config_file.h"
#include "config/old_config.h"
#include "platform/data_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// Loads zumek.cfg into globalConfig, telling the user through reportError (in the current window).
// A file of another layout version asks "Continue? (y/N) : " after "Configuration files appear to
// be for wrong version.", reads one key without echo and goes on only for y or Y; a file shorter
// than a record is told as "Error reading configuration file". On a failure the caller ends with
// statusConfigRefused.
Result<ConfigLoad> loadConfigAsking();

// Writes zumek.cfg as writeConfig does, telling the user through reportError (in the current
// window) "Unable to open configuration file, zumek.cfg" when the new file cannot be created.
// Success, or the failure with the system's reason.
Outcome writeConfigTelling(const NewFilePlace& place);

// The run's line on standard output when the old configuration was not loaded, from what
// readOldConfig gave: that it could not be opened, why it could not be read, or its version
// numbers as the new record would carry them (the minor number plus one). Empty when it was
// loaded.
std::string oldConfigNotLoadedLine(const ReadReport& report, const OldConfigRead& read);

}  // namespace zumgrade
