#include "driver/conversion_sequence.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "driver/config_loading.h"
#include "driver/overlapped_work.h"
#include "driver/step_failures.h"
#include "driver/stop_reasons.h"
#include "format/identify_layout.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/atomic_file.h"
#include "platform/progress_line.h"
#include "program/exit_status.h"

namespace zumgrade {
namespace {

// The configuration read from ZUMEK.C11 and written to ZUMEK.CFG, under `name`. Returns success, or
// the run's status once the failure is told.
ExitStatus convertConfiguration(const std::string& name)
{
    ReadReport read;
    if (const OldConfigRead config = readOldConfig(read); !read.outcome || !config.versionFits) {
        say(oldConfigNotLoadedLine(read, config).c_str());
        say("  WARNING : Could not load old configuration properly\n");
        explainConfigNotLoaded(read.outcome);
        return statusConfigNotLoaded;
    }
    warnAboutDamage("ZUMEK.C11", FileKind::config, read.damage);
    if (const Outcome written = writeConfigTelling(NewFilePlace{name, read.source}); !written) {
        return cannotWrite("ZUMEK.CFG", written.reason());
    }
    return statusSuccess;
}

// The new area file, written but not yet committed, and the areas it was written from.
struct NewAreaFile {
    OldAreaSet areas;
    std::unique_ptr<AtomicFileWriter> file;
};

// Reads the old areas, puts them into tag order and writes them, converted, to the new area file
// under `name`, leaving its commit to the caller. Returns success, or the run's status once the
// failure is told.
ExitStatus writeAreaFile(const std::string& name, NewAreaFile& written)
{
    ReadReport read;
    {
        const ProgressTask reading("ZUMEK.A11", "reading", dataFileSize(oldAreaDatabaseName));
        written.areas = readOldAreaSet(read);
    }
    if (!read.outcome) {
        return cannotRead("ZUMEK.A11", read.outcome);
    }
    warnAboutDamage("ZUMEK.A11", FileKind::areas, read.damage);
    written.file = std::make_unique<AtomicFileWriter>(areaDatabaseName, NewFilePlace{name, read.source});
    AtomicFileWriter& file = *written.file;
    try {
        {
            const ProgressTask sorting("ZUMEK.A11", "sorting");
            sortOldAreaSet(written.areas);
        }
        const ProgressTask writing(name, "writing");
        // After a failed write nothing is committed: the writer removes its temporary file.
        if (!file.ok() || !writeConvertedAreas(written.areas, file.stream(), [&] { file.startWriteback(); })) {
            file.abandon();
            return cannotWrite("ZUMEK.ARE", file.error());
        }
    } catch (const std::bad_alloc&) {
        return cannotRead("ZUMEK.A11", notEnoughMemory());
    }
    file.startWriteback();  // every write of the area file is made here, on this thread
    return statusSuccess;
}

// Puts the new area file in place. The areas, written already, are released first: their memory
// goes back before the nodes need theirs.
bool commitAreaFile(const std::string& name, NewAreaFile& written)
{
    const ProgressTask syncing(name, "syncing to disk");
    written.areas = OldAreaSet{};
    return written.file->commit().ok();
}

// The old node file as its first bytes tell. One that is not of the layout the run reads is not
// read at all, and told of at its step, as a failure to read it would be. (An area file's content
// cannot tell: beside the 1.10 configuration just read, it is of that layout.)
struct OldNodeFile {
    Outcome identified;
    ContentLayout content;

    bool ofOtherLayout() const { return identified && content.layout == Layout::current122P; }
    bool readable() const { return identified && !ofOtherLayout(); }
};

OldNodeFile identifyOldNodeFile()
{
    OldNodeFile old;
    old.identified = identifyDataFile(oldNodeDatabaseName, FileKind::nodes, old.content);
    return old;
}

// The old nodes, read and put into address order, or the reason they could not be.
struct SortedNodes {
    OldNodeSet nodes;
    ReadReport report;
};

SortedNodes readSortedNodes()
{
    SortedNodes read;
    try {
        {
            const ProgressTask reading("ZUMEK.N11", "reading", dataFileSize(oldNodeDatabaseName));
            read.nodes = readOldNodeSet(read.report);
        }
        if (read.report.outcome) {
            const ProgressTask sorting("ZUMEK.N11", "sorting");
            sortOldNodeSet(read.nodes);
        }
    } catch (const std::bad_alloc&) {
        read.nodes = OldNodeSet{};
        read.report.outcome = notEnoughMemory();
    }
    return read;
}

// The new node file, written but not yet committed, with how the reading of the old nodes went.
// Running out of memory while writing counts as a failure to read the nodes, as it does while they
// are read.
struct NewNodeFile {
    Outcome read;
    InputDamage damage;
    std::unique_ptr<AtomicFileWriter> file;  // none when the old nodes were not read whole
    bool written = false;
};

// Writes the sorted nodes, converted, to the new node file under `name`, leaving its commit to the
// caller; starts the disk's writeback as the blocks go out.
NewNodeFile writeNodeFile(const std::string& name, std::uint8_t flavour, const OldNodeFile& old,
                          WorkAhead<SortedNodes>& sortedNodes)
{
    NewNodeFile written;
    if (!old.readable()) {
        return written;
    }
    const SortedNodes& sorted = sortedNodes.result();
    written.read = sorted.report.outcome;
    written.damage = sorted.report.damage;
    if (!written.read) {
        return written;
    }
    try {
        const ProgressTask writing(name, "writing", sorted.nodes.places.size() * sizeof(NodeRecord));
        written.file = std::make_unique<AtomicFileWriter>(nodeDatabaseName, NewFilePlace{name, sorted.report.source});
        AtomicFileWriter& file = *written.file;
        written.written = file.ok() && writeConvertedNodes(sorted.nodes, flavour, file.stream(), [&] { file.startWriteback(); });
    } catch (const std::bad_alloc&) {
        written.read = notEnoughMemory();
    }
    return written;
}

// Tells how the node file was read and written, and puts it in place when all went well. Returns
// success, or the run's status once the failure is told.
ExitStatus commitNodeFile(const std::string& name, const OldNodeFile& old, NewNodeFile& written)
{
    if (!old.identified) {
        return cannotRead("ZUMEK.N11", old.identified);
    }
    if (old.ofOtherLayout()) {
        return otherLayout("ZUMEK.N11", old.content, Layout::old110);
    }
    if (!written.read) {
        return cannotRead("ZUMEK.N11", written.read);
    }
    warnAboutDamage("ZUMEK.N11", FileKind::nodes, written.damage);
    if (!written.written) {
        written.file->abandon();  // removes the temporary file and keeps the reason
        return cannotWrite("ZUMEK.NOD", written.file->error());
    }
    bool committed = false;
    {
        const ProgressTask syncing(name, "syncing to disk");
        committed = written.file->commit().ok();
    }
    if (!committed) {
        return cannotWrite("ZUMEK.NOD", written.file->error());
    }
    return statusSuccess;
}

}  // namespace

ExitStatus runConversionSequence(const OriginalNames& names, const OverlapSizes& overlap)
{
    // The configuration comes first: every new node record takes its flavour from it.
    say("  Converting old configuration file\n");
    if (const ExitStatus status = convertConfiguration(names[0]); status != statusSuccess) {
        return status;
    }
    // readOldConfig fills the global record and writeConfig writes it, as they are defined to; the
    // nodes are handed what they take from it.
    const std::uint8_t flavour = configuredFlavour(currentConfig());

    say("  Converting old area database\n");
    // A large node file is read and sorted on a thread of its own from here on, while the areas
    // are read, sorted and written: both readings spend much of their time waiting for fresh
    // memory from the system, which two threads get faster than one.
    const OldNodeFile oldNodes = identifyOldNodeFile();
    WorkAhead<SortedNodes> sortedNodes(
        oldNodes.readable() && dataFileSize(oldNodeDatabaseName) >= overlap.nodeBytesForReadingAlongside,
        readSortedNodes);
    NewAreaFile areaFile;
    if (const ExitStatus status = writeAreaFile(names[1], areaFile); status != statusSuccess) {
        return status;
    }
    // A large area file is committed while the nodes are read, sorted and written; a node file
    // begun meanwhile is dropped, and so removed, if the area file is not put in place.
    StepHandover<bool, NewNodeFile> areasToNodes(
        areaFile.areas.areas.size() >= overlap.areasForCommitAlongside,
        [&] { return commitAreaFile(names[1], areaFile); },
        [&] { return writeNodeFile(names[2], flavour, oldNodes, sortedNodes); });
    if (!areasToNodes.finished()) {
        return cannotWrite("ZUMEK.ARE", areaFile.file->error());
    }

    say("  Converting old nodes database\n");
    if (const ExitStatus status = commitNodeFile(names[2], oldNodes, areasToNodes.next()); status != statusSuccess) {
        return status;
    }

    say("\n  Conversion Sucessful\n\n");
    return statusSuccess;
}

}  // namespace zumgrade
