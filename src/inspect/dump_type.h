// Which kind and layout zumdump shows a file in: the kind from --kind or the name; the layout
// from the content, then --layout, then the configuration beside the file, then the name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/choose_layout.h"
#include "format/file_type.h"

namespace zumgrade {

struct DumpType {
    std::optional<FileType> type;  // none: see `error`
    std::string error;             // what to give on the command line to tell it
    std::vector<std::string> notes;  // for standard error: where the layout shown differs from
                                     // what the name or --layout says, and a version of neither layout
};

// Looks at the file `path` (when it can be opened; else only at its name and the options) and
// chooses how to show it.
DumpType chooseDumpType(const std::string& path, std::optional<FileKind> kind, std::optional<Layout> layout);

}  // namespace zumgrade
