#include "format/choose_layout.h"

#include "format/data_files.h"

namespace zumgrade {

LayoutChoice chooseLayout(const ContentLayout& content, std::optional<Layout> option,
                          std::optional<Layout> besideConfiguration, std::optional<Layout> byName)
{
    if (content.layout) {
        return {content.layout, LayoutSource::content};
    }
    if (option) {
        return {option, LayoutSource::option};
    }
    // The configuration tells the layout of the other two files of its installation.
    if (besideConfiguration && content.kind != FileKind::config) {
        return {besideConfiguration, LayoutSource::configurationBeside};
    }
    if (byName) {
        return {byName, LayoutSource::name};
    }
    return {};
}

namespace {

// The three names of each data file, as the columns of the table.
enum class NameColumn { name, keptName, downgradeKeptName };

std::string_view nameIn(const DataFile& file, NameColumn column)
{
    switch (column) {
    case NameColumn::name: return file.name;
    case NameColumn::keptName: return file.keptName;
    case NameColumn::downgradeKeptName: return file.downgradeKeptName;
    }
    return file.name;
}

std::string_view extensionOf(std::string_view name) { return name.substr(name.rfind('.')); }

struct NamedFile {
    FileKind kind;
    NameColumn column;
};

// Which data file's name, in which column, the extension of `path` is; none for another name.
std::optional<NamedFile> namedFileOf(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return std::nullopt;
    }
    for (const DataFile& file : dataFiles) {
        for (const NameColumn column : {NameColumn::name, NameColumn::keptName, NameColumn::downgradeKeptName}) {
            if (equalIgnoringCase(path.substr(dot), extensionOf(nameIn(file, column)))) {
                return NamedFile{file.kind, column};
            }
        }
    }
    return std::nullopt;
}

// `path` with the extension of `other` in place of its own, in the case of its own: zumek.are
// beside zumek.cfg, ZUMEK.A11 beside ZUMEK.C11.
std::string withExtensionOf(std::string_view path, std::string_view other)
{
    const std::size_t dot = path.rfind('.');
    const bool lower = dot + 1 < path.size() && path[dot + 1] >= 'a' && path[dot + 1] <= 'z';
    std::string beside = std::string(path.substr(0, dot)) + std::string(extensionOf(other));
    if (lower) {
        for (std::size_t i = dot; i < beside.size(); ++i) {
            beside[i] = asciiLower(beside[i]);
        }
    }
    return beside;
}

}  // namespace

std::optional<std::string> configurationBeside(std::string_view path)
{
    const std::optional<NamedFile> named = namedFileOf(path);
    if (!named || named->kind == FileKind::config) {
        return std::nullopt;
    }
    return withExtensionOf(path, nameIn(dataFile(FileKind::config), named->column));
}

std::optional<std::string> keptOldFileBeside(std::string_view path)
{
    const std::optional<NamedFile> named = namedFileOf(path);
    if (!named || named->column == NameColumn::keptName) {
        return std::nullopt;
    }
    return withExtensionOf(path, dataFile(named->kind).keptName);
}

}  // namespace zumgrade
