/*
 * Matches each data file's name and kept name against the directory whatever their case, and pairs
 * the two when they are one file. The finder only reads the directory; the remover asks it for the
 * pairs first, then unlinks each kept name, so the data file's own name stays.
 */
#include "driver/interrupted_renames.h"

#include <cstdio>

#include "format/data_files.h"
#include "platform/case_blind_names.h"
#include "platform/directory_updates.h"
#include "platform/no_replace_rename.h"

namespace zumgrade {

std::vector<SecondKeptName> secondKeptNamesTheRunRemoves(Outcome* listing, const RunDirection& direction)
{
    std::vector<SecondKeptName> pairs;
    Outcome read;
    for (const DataFile& file : dataFiles) {
        const std::vector<std::string> keptNames = caseVariants(file.*direction.keptName, &read);
        // An empty list also comes from a failed read, so `read` must hold before it means no kept
        // name.
        if (read && keptNames.empty()) {
            continue;
        }
        // Skipped after a failed first lookup, so that `read` still holds that failure.
        const std::vector<std::string> names = read ? caseVariants(file.name, &read) : std::vector<std::string>{};
        if (!read) {
            if (listing != nullptr) {
                *listing = read;
            }
            return {};
        }
        bool same = false;
        // The sizes are tested before front() is called. With both ZUMEK.CFG and zumek.cfg
        // present, names.size() is 2, and pairs already collected are dropped too.
        if (names.size() != 1 || keptNames.size() != 1 || !oneFile(names.front(), keptNames.front(), same) || !same) {
            return {};  // a kept name that is a file of its own: the run stops there
        }
        pairs.push_back({file.name, names.front(), keptNames.front()});
    }
    return pairs;
}

void removeSecondKeptNames(const RunDirection& direction)
{
    for (const SecondKeptName& pair : secondKeptNamesTheRunRemoves(nullptr, direction)) {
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
