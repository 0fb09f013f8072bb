/*
 * Settles the kind first, since the content is looked at as a file of a given kind, then gathers
 * the hints of the layout and leaves weighing them to chooseLayout. When kind or layout stays
 * unknown, the choice ends early with `error` set and `type` empty. Notes are added only after
 * `type` is set and never change it.
 */
#include "inspect/dump_type.h"

#include "format/identify_layout.h"

namespace zumgrade {
namespace {

// The layout the content of the configuration beside an area or node file tells, if any.
std::optional<Layout> layoutOfConfigurationBeside(const std::string& path)
{
    const std::optional<std::string> beside = configurationBeside(path);
    ContentLayout content;
    if (!beside || !identifyDataFile(*beside, FileKind::config, content)) {
        return std::nullopt;
    }
    // Still none when the configuration could be looked at but its content settles no layout.
    return content.layout;
}

}  // namespace

DumpType chooseDumpType(const std::string& path, std::optional<FileKind> kind, std::optional<Layout> layout)
{
    DumpType chosen;
    if (!kind) {
        kind = kindFromName(path);
    }
    if (!kind) {
        chosen.error = "cannot tell the kind of '" + path + "' from its name; give --kind";
        return chosen;
    }
    ContentLayout content;
    if (!identifyDataFile(path, *kind, content)) {
        content = ContentLayout{};  // shown by the name or the options; opening it tells what fails
        content.kind = *kind;
    }
    const std::optional<Layout> byName = layoutFromName(path);
    // A configuration has no other one to ask, so for it only content, option and name count.
    const std::optional<Layout> beside = *kind == FileKind::config ? std::nullopt : layoutOfConfigurationBeside(path);
    const LayoutChoice choice = chooseLayout(content, layout, beside, byName);
    if (!choice.layout) {
        chosen.error = "cannot tell the layout of '" + path + "' from its content or its name; give --layout";
        return chosen;
    }
    chosen.type = FileType{*kind, *choice.layout};

    const std::string shown = std::string(layoutName(*choice.layout));
    // The option hides the name here: with --layout 1.22P and content of 1.22P, a name that says
    // 1.10 brings no note.
    const std::optional<Layout> asked = layout ? layout : byName;
    const std::string askedBy = layout ? "--layout gives" : "its name says";
    if (asked && *asked != *choice.layout) {
        const std::string other = std::string(layoutName(*asked));
        if (choice.source == LayoutSource::content) {
            chosen.notes.push_back(path + ": shown in the " + shown + " layout of its content, not in the " + other +
                                   " layout " + askedBy + ": " + content.why);
        } else {
            // A layout taken from the option or the name equals `asked`, so only the configuration
            // beside the file is left as the source.
            chosen.notes.push_back(path + ": shown in the " + shown + " layout of the configuration beside it, not in the " +
                                   other + " layout " + askedBy);
        }
    }
    if (*kind == FileKind::config && !content.layout && content.versionMajor) {
        chosen.notes.push_back(path + ": configuration " + content.why + "; shown in the " + shown + " layout " +
                               (choice.source == LayoutSource::option ? "--layout gives" : "its name gives"));
    }
    return chosen;
}

}  // namespace zumgrade
