// The downgrade's check: what `zumgrade --downgrade` would do in this directory, found with
// nothing changed.
#pragma once

#include "driver/pre_flight_check.h"

namespace zumgrade {

// Reads the three current files in place as the downgrade will (and the kept 1.10 files beside
// them), writes their 1.10 files nowhere, and reports the files, their layouts, every field the
// downgrade would lose, and the status it would end with (with `force`: as `--force` would).
CheckReport checkDowngrade(bool force);

// Prints that report (as text, or as one JSON document) on standard output, and returns the
// status the downgrade would end with.
ExitStatus runDowngradeCheck(bool json, bool force);

}  // namespace zumgrade
