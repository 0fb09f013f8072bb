// The layout to read a file in, from what tells it: the file's own content first, then the
// layout the user asked for, then the configuration beside the file (for an area or node file
// whose content cannot tell), then the file's name.
#pragma once

#include <optional>
#include <string>

#include "format/file_type.h"
#include "format/identify_layout.h"

namespace zumgrade {

enum class LayoutSource { content, option, configurationBeside, name, none };

struct LayoutChoice {
    std::optional<Layout> layout;  // none: nothing tells it
    LayoutSource source = LayoutSource::none;
};

LayoutChoice chooseLayout(const ContentLayout& content, std::optional<Layout> option,
                          std::optional<Layout> besideConfiguration, std::optional<Layout> byName);

// The name of the configuration beside an area or node file named `path`, in the same
// directory and with the same stem: .ARE and .NOD beside .CFG, .A11 and .N11 beside .C11, .A22
// and .N22 beside .C22, in the case of the file's own extension. None for a configuration or a
// name of no known kind.
std::optional<std::string> configurationBeside(std::string_view path);

// The name of the kept 1.10 file of the same kind beside `path`, a name that holds the 1.22P
// layout, as configurationBeside makes it: ZUMEK.N11 beside ZUMEK.NOD or ZUMEK.N22. None for a
// kept 1.10 name itself or a name of no known kind.
std::optional<std::string> keptOldFileBeside(std::string_view path);

}  // namespace zumgrade
