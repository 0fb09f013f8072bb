#include "driver/startup.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "driver/stop_reasons.h"
#include "platform/no_replace_rename.h"
#include "screen/screen_buffer.h"

namespace zumgrade {
namespace {

struct DataFile {
    const char* current;  // the name in the 1.22P installation
    const char* old;      // where the 1.10 file is kept once the run has moved it aside
};

constexpr DataFile dataFiles[] = {
    {"ZUMEK.CFG", "ZUMEK.C11"},
    {"ZUMEK.ARE", "ZUMEK.A11"},
    {"ZUMEK.NOD", "ZUMEK.N11"},
};
static_assert(std::size(dataFiles) == std::tuple_size_v<OriginalNames>);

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
        std::printf("  Renaming %s to %s\n", dataFiles[i].current, dataFiles[i].old);
        const Outcome renamed = renameRegularFile(dataFiles[i].current, dataFiles[i].old, &originalNames[i]);
        if (renamed) {
            continue;
        }
        std::printf("  ERROR : Cannot rename %s\n\n", dataFiles[i].current);
        explainRenameFailure(dataFiles[i].current, dataFiles[i].old, renamed);
        while (i-- > 0) {
            // A failing undo leaves standard output as it is; standard error says what is left.
            const Outcome undone = renameRegularFile(dataFiles[i].old, originalNames[i], nullptr);
            if (!undone) {
                explainFailedUndo(dataFiles[i].old, originalNames[i], undone, "the old " + originalNames[i]);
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
