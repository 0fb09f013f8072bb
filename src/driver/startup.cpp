#include "driver/startup.h"

#include <cstdio>
#include <iterator>
#include <string>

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

bool moveOldFilesAside()
{
    return moveOldFilesAside(renameNoReplace);
}

bool moveOldFilesAside(const RenameOperation& rename)
{
    // The names the files had on disk, so that an undo restores each exactly as it was.
    std::string originalNames[std::size(dataFiles)];
    for (std::size_t i = 0; i < std::size(dataFiles); ++i) {
        std::printf("  Renaming %s to %s\n", dataFiles[i].current, dataFiles[i].old);
        if (rename(dataFiles[i].current, dataFiles[i].old, &originalNames[i])) {
            continue;
        }
        std::printf("  ERROR : Cannot rename %s\n\n", dataFiles[i].current);
        while (i-- > 0) {
            // A failing undo is not reported; the run ends with status 1 either way.
            rename(dataFiles[i].old, originalNames[i], nullptr);
        }
        return false;
    }
    return true;
}

}  // namespace zumgrade
