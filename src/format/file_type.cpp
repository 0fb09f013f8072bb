/*
 * Translates between file names, option words and the kind and layout enums, without opening a
 * file. Names go through typeFromName, which looks the extension up in the dataFiles table;
 * kindFromName and layoutFromName each keep one half of its answer. Option words are compared with
 * what kindOption and layoutName return, so parsing and printing share one spelling. Input that
 * matches nothing yields nullopt.
 */
#include "format/file_type.h"

#include "format/data_files.h"
#include "platform/case_blind_names.h"
#include "platform/path_parts.h"

namespace zumgrade {

namespace {

// From the last dot of the name on: ".CFG".
std::string_view extensionOf(std::string_view name) { return name.substr(name.rfind('.')); }

// Looks at the last component alone, so a dot in a directory name does not count. The last dot
// decides: "a.cfg.bak" is looked up as ".bak".
std::optional<FileType> typeFromName(std::string_view path)
{
    const std::string_view name = splitPath(path).name;
    const std::size_t dot = name.rfind('.');
    // Must come before the substr calls below, which throw when given npos.
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    // Each table row is tried under its three names, and the name that matches decides the layout.
    // The first match in table order wins.
    for (const DataFile& file : dataFiles) {
        if (equalIgnoringCase(name.substr(dot), extensionOf(file.name))) {
            return FileType{file.kind, nameLayout};
        }
        if (equalIgnoringCase(name.substr(dot), extensionOf(file.keptName))) {
            return FileType{file.kind, keptNameLayout};
        }
        if (equalIgnoringCase(name.substr(dot), extensionOf(file.downgradeKeptName))) {
            return FileType{file.kind, downgradeKeptNameLayout};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileKind> kindFromName(std::string_view path)
{
    const auto type = typeFromName(path);
    return type ? std::optional(type->kind) : std::nullopt;
}

std::optional<Layout> layoutFromName(std::string_view path)
{
    const auto type = typeFromName(path);
    return type ? std::optional(type->layout) : std::nullopt;
}

std::optional<FileKind> parseKind(std::string_view text)
{
    // A kind added to the enum must be added to this list too, or its option word is not
    // recognised.
    for (const FileKind kind : {FileKind::config, FileKind::areas, FileKind::nodes}) {
        if (equalIgnoringCase(text, kindOption(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<Layout> parseLayout(std::string_view text)
{
    for (const Layout layout : {Layout::old110, Layout::current122P}) {
        if (equalIgnoringCase(text, layoutName(layout))) {
            return layout;
        }
    }
    return std::nullopt;
}

std::string_view kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::config: return "configuration";
    case FileKind::areas: return "area database";
    case FileKind::nodes: return "node database";
    }
    // Reached just by a value outside the enumerators; the result is then an empty view.
    return {};
}

std::string_view kindOption(FileKind kind)
{
    switch (kind) {
    case FileKind::config: return "cfg";
    case FileKind::areas: return "are";
    case FileKind::nodes: return "nod";
    }
    return {};
}

// Whatever is not old110 is named "1.22P", so a further layout would need its own case here.
std::string_view layoutName(Layout layout) { return layout == Layout::old110 ? "1.10" : "1.22P"; }

}  // namespace zumgrade
