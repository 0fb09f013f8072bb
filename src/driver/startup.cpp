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

}  // namespace

void printBanner()
{
    std::printf("Zumgrade v%s\n\n", versionText);
    std::printf("Configuration conversion program - 1.10 -> %s\n", versionText);
    std::printf("\n");
    for (int i = 0; i < screenColumns; ++i) {
        std::fputs(horizontalLine, stdout);
    }
    std::printf("\n");
}

bool moveOldFilesAside(OriginalNames* names)
{
    // The names the files had on disk, so that an undo restores each exactly as it was.
    OriginalNames originalNames;
    for (std::size_t i = 0; i < std::size(dataFiles); ++i) {
        const std::string name(dataFiles[i].name);
        const std::string keptName(dataFiles[i].keptName);
        std::printf("  Renaming %s to %s\n", name.c_str(), keptName.c_str());
        const Outcome renamed = renameRegularFile(name, keptName, &originalNames[i]);
        if (renamed) {
            continue;
        }
        std::printf("  ERROR : Cannot rename %s\n\n", name.c_str());
        explainRenameFailure(name, keptName, renamed);
        while (i-- > 0) {
            // A failing undo leaves standard output as it is; standard error says what is left.
            const std::string renamedAside(dataFiles[i].keptName);
            const Outcome undone = renameRegularFile(renamedAside, originalNames[i], nullptr);
            if (!undone) {
                explainFailedUndo(renamedAside, originalNames[i], undone, "the old " + originalNames[i]);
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
