#include "driver/conversion_sequence.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "areas/old_area_set.h"
#include "config/config_file.h"
#include "config/old_config.h"
#include "driver/stop_reasons.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/atomic_file.h"

namespace zumgrade {
namespace {

constexpr int statusConfigNotLoaded = 2;
constexpr int statusCannotWrite = 3;
constexpr int statusCannotRead = 4;

// A new file that is not in place ends the run: going on would report success without it.
int cannotWrite(const char* fileName, const std::string& reason)
{
    std::printf("  ERROR : Cannot write %s\n", fileName);
    std::printf("  %s\n\n", reason.c_str());
    return statusCannotWrite;
}

// An old file that was not read whole gives no new file: it would lack what could not be read.
int cannotRead(const char* fileName, const Outcome& outcome)
{
    std::printf("  ERROR : Cannot read %s\n", fileName);
    std::printf("  %s\n\n", outcome.reason().c_str());
    return statusCannotRead;
}

// Areas from which on the area file is committed on a second thread while the nodes are
// converted: below it the file's fsync is too short to be worth a thread.
constexpr std::size_t areasWorthOverlapping = 1000;

// The commit of the area file, made at once or on a second thread, which first releases the areas
// written; wait() tells how it went.
class PendingCommit {
public:
    PendingCommit(AtomicFileWriter& writer, OldAreaSet& areas, bool inBackground)
    {
        auto commit = [this, &writer, released = std::move(areas)]() mutable {
            released = OldAreaSet{};  // written already: its memory goes back before the nodes need theirs
            committed_ = writer.commit();
        };
        if (inBackground) {
            thread_ = std::thread(std::move(commit));
        } else {
            commit();
        }
    }
    PendingCommit(const PendingCommit&) = delete;
    PendingCommit& operator=(const PendingCommit&) = delete;
    ~PendingCommit() { wait(); }

    bool wait()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
        return committed_;
    }

private:
    std::thread thread_;
    bool committed_ = false;
};

// Reads the old nodes and writes them, converted, into `writer`, which is made here and not yet
// committed; starts the disk's writeback as the blocks go out. `report` tells a failure to read.
bool writeNewNodes(const std::string& name, std::uint8_t flavour, ReadReport& report,
                   std::optional<AtomicFileWriter>& writer)
{
    try {
        OldNodeSet nodes = readOldNodeSet(report);
        if (!report.outcome) {
            return false;
        }
        sortOldNodeSet(nodes);
        writer.emplace(nodeDatabaseName, NewFilePlace{name, report.source});
        return writer->ok() && writeConvertedNodes(nodes, flavour, writer->stream(), [&] { writer->startWriteback(); });
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return false;
    }
}

}  // namespace

int runConversionSequence(const OriginalNames& names)
{
    // The configuration comes first: every new node record takes its flavour from it.
    std::printf("  Converting old configuration file\n");
    ReadReport configRead;
    if (loadOldConfig(configRead) == 0) {
        std::printf("  WARNING : Could not load old configuration properly\n");
        return statusConfigNotLoaded;
    }
    warnAboutDamage("ZUMEK.C11", configRead.damage);
    if (const Outcome written = writeConfig(NewFilePlace{names[0], configRead.source}); !written) {
        return cannotWrite("ZUMEK.CFG", written.reason());
    }
    const std::uint8_t flavour = configuredFlavour();

    std::printf("  Converting old area database\n");
    ReadReport areasRead;
    OldAreaSet areas = readOldAreaSet(areasRead);
    if (!areasRead.outcome) {
        return cannotRead("ZUMEK.A11", areasRead.outcome);
    }
    warnAboutDamage("ZUMEK.A11", areasRead.damage);
    AtomicFileWriter areaWriter(areaDatabaseName, NewFilePlace{names[1], areasRead.source});
    try {
        sortOldAreaSet(areas);
        // After a failed write nothing is committed; the writer then removes its temporary file.
        if (!areaWriter.ok() || !writeConvertedAreas(areas, areaWriter.stream(), [&] { areaWriter.startWriteback(); })) {
            areaWriter.commit();
            return cannotWrite("ZUMEK.ARE", areaWriter.error());
        }
    } catch (const std::bad_alloc&) {
        return cannotRead("ZUMEK.A11", notEnoughMemory());
    }

    // A large area file is committed while the nodes are converted; the nodes' line follows only
    // once it is in place, and a node file begun meanwhile is removed if it is not.
    const bool overlap = areas.areas.size() >= areasWorthOverlapping;
    areaWriter.startWriteback();  // every write of the area file is made here, on this thread
    PendingCommit areaCommit(areaWriter, areas, overlap);
    ReadReport nodesRead;
    std::optional<AtomicFileWriter> nodeWriter;
    bool nodesWritten = false;
    if (overlap) {
        nodesWritten = writeNewNodes(names[2], flavour, nodesRead, nodeWriter);
    }
    if (!areaCommit.wait()) {
        return cannotWrite("ZUMEK.ARE", areaWriter.error());
    }

    std::printf("  Converting old nodes database\n");
    if (!overlap) {
        nodesWritten = writeNewNodes(names[2], flavour, nodesRead, nodeWriter);
    }
    if (!nodesRead.outcome) {
        return cannotRead("ZUMEK.N11", nodesRead.outcome);
    }
    warnAboutDamage("ZUMEK.N11", nodesRead.damage);
    // After a failed write the commit only removes the temporary file and keeps the reason.
    if (!nodeWriter->commit() || !nodesWritten) {
        return cannotWrite("ZUMEK.NOD", nodeWriter->error());
    }

    std::printf("\n  Conversion Sucessful\n\n");
    return 0;
}

}  // namespace zumgrade
