#include "driver/startup.h"

#include <cstdio>
#include <string>

#include "driver/stop_reasons.h"
#include "format/data_files.h"
#include "platform/no_replace_rename.h"
#include "screen/screen_buffer.h"

namespace zumgrade {
namespace {

// Code page 437's single horizontal line (0xC4), as the console shows it in UTF-8.
constexpr char horizontalLine[] = "\u2500";

// The upgrade writes the layout that names the program.
static_assert(upgradeDirection.to == std::string_view(versionText));

}  // namespace

void printBanner(const RunDirection& direction)
{
    std::printf("Zumgrade v%s\n\n", versionText);
    std::printf("Configuration conversion program - %.*s -> %.*s\n", static_cast<int>(direction.from.size()),
                direction.from.data(), static_cast<int>(direction.to.size()), direction.to.data());
    std::printf("\n");
    for (int i = 0; i < screenColumns; ++i) {
        std::fputs(horizontalLine, stdout);
    }
    std::printf("\n");
}

bool moveOldFilesAside(OriginalNames* names)
{
    return moveFilesAside(upgradeDirection, names);
}

bool moveFilesAside(const RunDirection& direction, OriginalNames* names)
{
    const std::string what = "the " + std::string(direction.filesMoved) + " ";
    // The names the files had on disk, so that an undo restores each exactly as it was.
    OriginalNames originalNames;
    for (std::size_t i = 0; i < std::size(dataFiles); ++i) {
        const std::string name(dataFiles[i].name);
        const std::string keptName(dataFiles[i].*direction.keptName);
        std::printf("  Renaming %s to %s\n", name.c_str(), keptName.c_str());
        const Outcome renamed = renameRegularFile(name, keptName, &originalNames[i]);
        if (renamed) {
            continue;
        }
        std::printf("  ERROR : Cannot rename %s\n\n", name.c_str());
        explainRenameFailure(name, keptName, renamed);
        while (i-- > 0) {
            // A failing undo leaves standard output as it is; standard error says what is left.
            const std::string renamedAside(dataFiles[i].*direction.keptName);
            const Outcome undone = renameRegularFile(renamedAside, originalNames[i], nullptr);
            if (!undone) {
                explainFailedUndo(renamedAside, originalNames[i], undone, what + originalNames[i]);
            }
        }
        return false;
    }
    if (names != nullptr) {
        *names = originalNames;
    }
    return true;
}

}  // namespace zumgrade
