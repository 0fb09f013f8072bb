// The pre-flight check's report, as text for people and as JSON for scripts.
#pragma once

#include <string>

#include "driver/pre_flight_check.h"

namespace zumgrade {

std::string checkReportText(const CheckReport& report);
std::string checkReportJson(const CheckReport& report);  // one document and a line end

// Writes the report, as text or JSON, to standard output; gives the status it predicts.
ExitStatus printCheckReport(const CheckReport& report, bool json);

}  // namespace zumgrade
