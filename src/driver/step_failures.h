// The lines with which a step of a run tells on standard output that it is done or why it stopped,
// each with its reason on standard error: shared by the upgrade's steps and the downgrade's.
#pragma once

#include <string>

#include "format/file_type.h"
#include "format/identify_layout.h"
#include "platform/outcome.h"
#include "program/exit_status.h"

namespace zumgrade {

// One of the run's lines on standard output. The progress line, which may share the terminal, is
// taken away first, so that the run's line starts on a clean row.
void say(const char* line);

// A new file that is not in place ends the run: going on would report success without it.
ExitStatus cannotWrite(const char* fileName, const std::string& reason);

// "  ERROR : Cannot read FILE" with `shortReason` under it on standard output, and "zumgrade:
// REASON" on standard error.
void tellCannotRead(const char* fileName, const std::string& shortReason, const std::string& reason);

// A file that was not read whole gives no new file: it would lack what could not be read.
ExitStatus cannotRead(const char* fileName, const Outcome& outcome);

// A file whose content is of another layout than `wanted` is not converted: read as a file of
// `wanted` it would give records of garbage.
ExitStatus otherLayout(const char* fileName, const ContentLayout& content, Layout wanted);

// Why: "FILE holds a node database of the 1.22P layout, not 1.10: WHY".
std::string otherLayoutReason(const char* fileName, const ContentLayout& content, Layout wanted);

}  // namespace zumgrade
