// Which of the six data files a file is: its kind and its layout, as its name or an option gives
// them (identify_layout.h tells the layout from the content).
#pragma once

#include <optional>
#include <string_view>

namespace zumgrade {

enum class FileKind { config, areas, nodes };
enum class Layout { old110, current122P };  // 1.10 and 1.22P

struct FileType {
    FileKind kind;
    Layout layout;
};

// From the extension of the name's last component, in any case: .CFG/.C11/.C22,
// .ARE/.A11/.A22, .NOD/.N11/.N22; the .C11/.A11/.N11 names hold the 1.10 layout, the others
// 1.22P.
std::optional<FileKind> kindFromName(std::string_view path);
std::optional<Layout> layoutFromName(std::string_view path);

// The option values "cfg", "are", "nod" and "1.10", "1.22P" (any case).
std::optional<FileKind> parseKind(std::string_view text);
std::optional<Layout> parseLayout(std::string_view text);

std::string_view kindName(FileKind kind);      // "configuration", "area database", "node database"
std::string_view kindOption(FileKind kind);    // "cfg", "are", "nod"
std::string_view layoutName(Layout layout);    // "1.10", "1.22P"

}  // namespace zumgrade
