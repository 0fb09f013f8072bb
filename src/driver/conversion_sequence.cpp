#include "driver/conversion_sequence.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "driver/stop_reasons.h"
#include "format/identify_layout.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/atomic_file.h"
#include "platform/progress_line.h"
#include "program/exit_status.h"

namespace zumgrade {
namespace {

// One of the run's lines on standard output. The progress line, which may share the terminal, is
// taken away first, so that the run's line starts on a clean row.
void say(const char* line)
{
    const ProgressPause pause;
    std::fputs(line, stdout);
}

// A new file that is not in place ends the run: going on would report success without it.
ExitStatus cannotWrite(const char* fileName, const std::string& reason)
{
    const ProgressPause pause;
    std::printf("  ERROR : Cannot write %s\n", fileName);
    std::printf("  %s\n\n", reason.c_str());
    std::fprintf(stderr, "zumgrade: cannot write %s: %s\n", fileName, reason.c_str());
    return statusCannotWrite;
}

// An old file that was not read whole gives no new file: it would lack what could not be read.
ExitStatus cannotRead(const char* fileName, const Outcome& outcome)
{
    const ProgressPause pause;
    std::printf("  ERROR : Cannot read %s\n", fileName);
    std::printf("  %s\n\n", outcome.reason().c_str());
    std::fprintf(stderr, "zumgrade: cannot read %s: %s\n", fileName, outcome.reason().c_str());
    return statusCannotRead;
}

// An old file whose content is of the 1.22P layout is not converted: read as a 1.10 file it
// would give records of garbage.
ExitStatus otherLayout(const char* fileName, const ContentLayout& content)
{
    const ProgressPause pause;
    std::printf("  ERROR : Cannot read %s\n", fileName);
    std::printf("  Not of the 1.10 layout\n\n");
    std::fprintf(stderr, "zumgrade: %s holds %s of the 1.22P layout, not 1.10: %s\n", fileName,
                 content.kind == FileKind::areas ? "an area database" : "a node database", content.why.c_str());
    return statusCannotRead;
}

// Runs `work` on a second thread when `inBackground` holds and a thread can be had, else at once;
// wait() returns once it is done.
class Alongside {
public:
    Alongside(bool inBackground, std::function<void()> work) : work_(std::move(work))
    {
        if (inBackground) {
            try {
                thread_ = std::thread([this] { work_(); });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the work is done here, as in a small run.
            }
        }
        work_();
    }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;
    ~Alongside() { wait(); }

    void wait()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::function<void()> work_;
    std::thread thread_;
};

// The old nodes, read and put into address order, or the reason they could not be.
struct SortedNodes {
    OldNodeSet nodes;
    ReadReport report;
};

void readSortedNodes(SortedNodes& read)
{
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
}

// Writes the sorted nodes, converted, into `writer`, which is made here and not yet committed;
// starts the disk's writeback as the blocks go out. Running out of memory counts as a failure to
// read the nodes, as it does while they are read.
bool writeNewNodes(const std::string& name, std::uint8_t flavour, SortedNodes& read,
                   std::optional<AtomicFileWriter>& writer)
{
    try {
        const ProgressTask writing(name, "writing", read.nodes.places.size() * sizeof(NodeRecord));
        writer.emplace(nodeDatabaseName, NewFilePlace{name, read.report.source});
        return writer->ok() && writeConvertedNodes(read.nodes, flavour, writer->stream(), [&] { writer->startWriteback(); });
    } catch (const std::bad_alloc&) {
        read.report.outcome = notEnoughMemory();
        return false;
    }
}

}  // namespace

ExitStatus runConversionSequence(const OriginalNames& names, const OverlapSizes& overlap)
{
    // The configuration comes first: every new node record takes its flavour from it.
    say("  Converting old configuration file\n");
    ReadReport configRead;
    if (loadOldConfig(configRead) == 0) {
        say("  WARNING : Could not load old configuration properly\n");
        explainConfigNotLoaded(configRead.outcome);
        return statusConfigNotLoaded;
    }
    warnAboutDamage("ZUMEK.C11", FileKind::config, configRead.damage);
    if (const Outcome written = writeConfig(NewFilePlace{names[0], configRead.source}); !written) {
        return cannotWrite("ZUMEK.CFG", written.reason());
    }
    // loadOldConfig fills the global record and writeConfig writes it, as they are defined to; the
    // nodes are handed what they take from it.
    const std::uint8_t flavour = configuredFlavour(currentConfig());

    say("  Converting old area database\n");
    // The node file's first bytes tell whether it is of the layout the run reads; one that is not
    // is not read at all, and told of at its step, as a failure to read it would be. An area
    // file's content cannot tell: beside the 1.10 configuration just read, it is of that layout.
    ContentLayout nodeContent;
    const Outcome nodesIdentified = identifyDataFile(oldNodeDatabaseName, FileKind::nodes, nodeContent);
    const bool nodesOfOtherLayout = nodesIdentified && nodeContent.layout == Layout::current122P;
    const bool nodesReadable = nodesIdentified && !nodesOfOtherLayout;
    // A large node file is read and sorted on a second thread from the start, while the areas are
    // read, sorted and written: both readings spend much of their time waiting for fresh memory
    // from the system, which two threads get faster than one. The nodes' outcome is told only
    // after the area file's, as on one thread.
    SortedNodes nodes;
    std::optional<Alongside> nodeReading;
    if (nodesReadable && dataFileSize(oldNodeDatabaseName) >= overlap.nodeBytesForReadingAlongside) {
        nodeReading.emplace(true, [&nodes] { readSortedNodes(nodes); });
    }
    ReadReport areasRead;
    OldAreaSet areas;
    {
        const ProgressTask reading("ZUMEK.A11", "reading", dataFileSize(oldAreaDatabaseName));
        areas = readOldAreaSet(areasRead);
    }
    if (!areasRead.outcome) {
        return cannotRead("ZUMEK.A11", areasRead.outcome);
    }
    warnAboutDamage("ZUMEK.A11", FileKind::areas, areasRead.damage);
    AtomicFileWriter areaWriter(areaDatabaseName, NewFilePlace{names[1], areasRead.source});
    try {
        {
            const ProgressTask sorting("ZUMEK.A11", "sorting");
            sortOldAreaSet(areas);
        }
        const ProgressTask writing(names[1], "writing");
        // After a failed write nothing is committed; the writer then removes its temporary file.
        if (!areaWriter.ok() || !writeConvertedAreas(areas, areaWriter.stream(), [&] { areaWriter.startWriteback(); })) {
            areaWriter.commit();
            return cannotWrite("ZUMEK.ARE", areaWriter.error());
        }
    } catch (const std::bad_alloc&) {
        return cannotRead("ZUMEK.A11", notEnoughMemory());
    }

    // A large area file is committed while the nodes are converted; the nodes' line follows only
    // once it is in place, and a node file begun meanwhile is removed if it is not. The areas,
    // written already, are released first: their memory goes back before the nodes need theirs.
    areaWriter.startWriteback();  // every write of the area file is made here, on this thread
    const bool commitAlongside = areas.areas.size() >= overlap.areasForCommitAlongside;
    bool areasCommitted = false;
    Alongside areaCommit(commitAlongside, [&, released = std::move(areas)]() mutable {
        const ProgressTask syncing(names[1], "syncing to disk");
        released = OldAreaSet{};
        areasCommitted = areaWriter.commit();
    });
    std::optional<AtomicFileWriter> nodeWriter;
    bool nodesWritten = false;
    auto convertNodes = [&] {
        if (!nodesReadable) {
            return;
        }
        if (!nodeReading) {
            readSortedNodes(nodes);
        }
        nodeReading.reset();  // waits for a reading alongside
        nodesWritten = nodes.report.outcome && writeNewNodes(names[2], flavour, nodes, nodeWriter);
    };
    if (commitAlongside) {
        convertNodes();
    }
    areaCommit.wait();
    if (!areasCommitted) {
        return cannotWrite("ZUMEK.ARE", areaWriter.error());
    }

    say("  Converting old nodes database\n");
    if (!commitAlongside) {
        convertNodes();
    }
    if (!nodesIdentified) {
        return cannotRead("ZUMEK.N11", nodesIdentified);
    }
    if (nodesOfOtherLayout) {
        return otherLayout("ZUMEK.N11", nodeContent);
    }
    if (!nodes.report.outcome) {
        return cannotRead("ZUMEK.N11", nodes.report.outcome);
    }
    warnAboutDamage("ZUMEK.N11", FileKind::nodes, nodes.report.damage);
    // After a failed write the commit only removes the temporary file and keeps the reason.
    bool nodesCommitted = false;
    {
        const ProgressTask syncing(names[2], "syncing to disk");
        nodesCommitted = nodeWriter->commit();
    }
    if (!nodesCommitted || !nodesWritten) {
        return cannotWrite("ZUMEK.NOD", nodeWriter->error());
    }

    say("\n  Conversion Sucessful\n\n");
    return statusSuccess;
}

}  // namespace zumgrade
