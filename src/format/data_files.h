// The three data files of an installation, in the order the run converts them: the one table of
// their names, kept names, kinds and layouts, for the run, the check, the restore and the
// inspector alike.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "format/file_type.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/ascii_case.h"
#include "platform/temporary_names.h"

namespace zumgrade {

struct DataFile {
    FileKind kind;
    std::string_view name;          // ZUMEK.CFG: as the run renames it and names it in its messages
    std::string_view keptName;      // ZUMEK.C11: where the run keeps the 1.10 file
    std::string_view openedAs;      // zumek.cfg: as the module's reader and writer open the file
    std::string_view keptOpenedAs;  // zumek.c11: as the module's loader opens the kept file
    std::string_view downgradeKeptName;  // ZUMEK.C22: where the downgrade keeps the 1.22P file
};

// A file under its name holds the 1.22P layout once converted; under its kept name, 1.10; under
// the downgrade's kept name, 1.22P.
inline constexpr Layout nameLayout = Layout::current122P;
inline constexpr Layout keptNameLayout = Layout::old110;
inline constexpr Layout downgradeKeptNameLayout = Layout::current122P;

// The lower-case forms are the modules' own, since the modules lie below this table; the names
// reach the same files because every name is looked up whatever its case.
inline constexpr std::array<DataFile, 3> dataFiles{{
    {FileKind::config, "ZUMEK.CFG", "ZUMEK.C11", configFileName, oldConfigFileName, "ZUMEK.C22"},
    {FileKind::areas, "ZUMEK.ARE", "ZUMEK.A11", areaDatabaseName, oldAreaDatabaseName, "ZUMEK.A22"},
    {FileKind::nodes, "ZUMEK.NOD", "ZUMEK.N11", nodeDatabaseName, oldNodeDatabaseName, "ZUMEK.N22"},
}};

// The entry of `kind`.
constexpr const DataFile& dataFile(FileKind kind)
{
    for (const DataFile& file : dataFiles) {
        if (file.kind == kind) {
            return file;
        }
    }
    return dataFiles.front();  // not reached: every kind has its entry
}

// The modules open the files the driver renames, the temporary names of ours are made for the
// files the run writes, and each kind has one entry.
constexpr bool dataFileNamesAgree()
{
    for (std::size_t i = 0; i < dataFiles.size(); ++i) {
        const DataFile& file = dataFiles[i];
        if (!equalIgnoringCase(file.name, file.openedAs) || !equalIgnoringCase(file.keptName, file.keptOpenedAs) ||
            file.name != writtenFileNames[i] || &dataFile(file.kind) != &file) {
            return false;
        }
    }
    return true;
}
static_assert(dataFileNamesAgree());

}  // namespace zumgrade
