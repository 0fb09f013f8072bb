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

std::optional<std::string> configurationBeside(std::string_view path)
{
    const std::optional<FileKind> kind = kindFromName(path);
    const std::optional<Layout> layout = layoutFromName(path);
    if (!kind || !layout || *kind == FileKind::config) {
        return std::nullopt;
    }
    const std::size_t dot = path.rfind('.');
    // The extension's case is kept: zumek.are lies beside zumek.cfg, ZUMEK.A11 beside ZUMEK.C11.
    const bool lower = path[dot + 1] >= 'a' && path[dot + 1] <= 'z';
    const DataFile& config = dataFile(FileKind::config);
    const std::string_view configName = *layout == keptNameLayout ? (lower ? config.keptOpenedAs : config.keptName)
                                                                  : (lower ? config.openedAs : config.name);
    return std::string(path.substr(0, dot)) + std::string(configName.substr(configName.rfind('.')));
}

}  // namespace zumgrade
