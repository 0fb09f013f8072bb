// What a run writes to standard output before its first rename, and its progress lines.
#pragma once

#include <string>

namespace zumgrade::test {

// The banner, the title and the separator: a line end, 80 single horizontal lines (U+2500 in
// UTF-8), a line end.
inline std::string banner()
{
    std::string text = "Zumgrade v1.22P\n\nConfiguration conversion program - 1.10 -> 1.22P\n\n";
    for (int i = 0; i < 80; ++i) {
        text += "\xE2\x94\x80";
    }
    return text + "\n";
}

inline const std::string renamingCfg = "  Renaming ZUMEK.CFG to ZUMEK.C11\n";
inline const std::string renamingAre = "  Renaming ZUMEK.ARE to ZUMEK.A11\n";
inline const std::string renamingNod = "  Renaming ZUMEK.NOD to ZUMEK.N11\n";

}  // namespace zumgrade::test
