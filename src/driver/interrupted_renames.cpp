#include "driver/interrupted_renames.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/case_blind_names.h"
#include "platform/directory_updates.h"
#include "platform/no_replace_rename.h"

namespace zumgrade {
namespace {

struct Pair {
    std::string name;
    std::string keptName;
};

// The two names as they stand on disk, when each stands once and both are one file.
bool findSecondName(std::string_view name, std::string_view keptName, Pair& pair)
{
    const std::vector<std::string> names = caseVariants(name);
    const std::vector<std::string> keptNames = caseVariants(keptName);
    if (names.size() != 1 || keptNames.size() != 1) {
        return false;
    }
    bool same = false;
    pair = {names.front(), keptNames.front()};
    return oneFile(pair.name, pair.keptName, same) && same;
}

}  // namespace

bool keptNameIsSecondName(std::string_view name, std::string_view keptName)
{
    Pair pair;
    return findSecondName(name, keptName, pair);
}

void removeSecondKeptNames()
{
    for (const auto& [name, keptName] : {std::pair{"ZUMEK.CFG", "ZUMEK.C11"}, std::pair{"ZUMEK.ARE", "ZUMEK.A11"},
                                         std::pair{"ZUMEK.NOD", "ZUMEK.N11"}}) {
        Pair pair;
        if (!findSecondName(name, keptName, pair)) {
            continue;
        }
        // A failure leaves both names; the rename of the run then stops at the kept name taken.
        if (const Outcome removed = removeFile(pair.keptName); !removed) {
            std::fprintf(stderr, "zumgrade: %s and %s are one file under two names, and %s cannot be removed: %s\n",
                         pair.name.c_str(), pair.keptName.c_str(), pair.keptName.c_str(), removed.reason().c_str());
        } else {
            std::fprintf(stderr, "zumgrade: %s and %s were one file under two names, as a rename cut short leaves them; "
                                 "removed the name %s\n",
                         pair.name.c_str(), pair.keptName.c_str(), pair.keptName.c_str());
        }
    }
}

}  // namespace zumgrade
