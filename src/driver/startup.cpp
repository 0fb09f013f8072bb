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

// A file name as a shell word: quoted unless it is made of letters, digits and ._- alone.
std::string shellWord(const std::string& name)
{
    if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos
        && name[0] != '-') {
        return name;
    }
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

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
                std::fprintf(stderr,
                             "zumgrade: could not rename %s back to %s (%s): the old %s is left as %s.\n"
                             "To finish the undo, run in this directory: mv -n -- %s %s\n",
                             dataFiles[i].old, originalNames[i].c_str(), undone.reason().c_str(),
                             originalNames[i].c_str(), dataFiles[i].old, shellWord(dataFiles[i].old).c_str(),
                             shellWord(originalNames[i]).c_str());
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
