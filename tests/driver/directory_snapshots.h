// The states a directory goes through while the program works in it, one after each call through
// the file-system door, and each state made again in a fresh directory: what a kill at that moment
// leaves, or a power loss, which also drops what had not yet been synced to disk.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace zumgrade::test {

using Bytes = std::vector<std::uint8_t>;

// A directory's regular files: each name with its file (the same inode number for two names of
// one file) and that file's bytes.
struct Snapshot {
    struct File {
        ino_t inode = 0;
        Bytes bytes;
        bool operator==(const File&) const = default;
    };
    std::map<std::string, File> names;
    bool operator==(const Snapshot&) const = default;
};

Snapshot takeSnapshot();

// Makes `snapshot` in the current directory, which is empty: two names of one file are hard links.
void placeSnapshot(const Snapshot& snapshot);

// Watches the calls the program makes in the current directory, from construction to
// destruction, and keeps the state after each call that may change it. For work on one thread:
// the small data sets of the tests, which the run converts without a second thread.
class SnapshotRecorder {
public:
    SnapshotRecorder();
    ~SnapshotRecorder();
    SnapshotRecorder(const SnapshotRecorder&) = delete;
    SnapshotRecorder& operator=(const SnapshotRecorder&) = delete;

    // What a kill after each call leaves, each distinct state once, in order.
    const std::vector<Snapshot>& afterKills() const { return kills_; }
    // What a power loss after each call leaves: each file's bytes as of its last fsync (the files
    // that stood at the start count as synced), empty for a file never synced; directory
    // operations kept in their order.
    const std::vector<Snapshot>& afterPowerLosses() const { return powerLosses_; }
    // As afterPowerLosses, but of the directory operations since the last sync of the directory
    // (a name added, removed, or moved) any may have lasted and any not, each a whole operation.
    std::vector<Snapshot> afterPowerLossesInAnyOrder() const;

private:
    void record(bool directorySynced);

    // One step of the work: the directory after a call, and what was synced to disk by then.
    struct Step {
        Snapshot state;
        std::map<ino_t, Bytes> synced;
        bool directorySynced;
    };
    std::vector<Step> steps_;
    std::map<ino_t, Bytes> synced_;
    std::vector<Snapshot> kills_;
    std::vector<Snapshot> powerLosses_;
};

// Name to bytes, for comparing directories without their inode numbers.
std::map<std::string, Bytes> contents(const Snapshot& snapshot);

// " NAME(SIZE)" for each file, for the messages of a failed check.
std::string namesOf(const std::map<std::string, Bytes>& files);

// True when both hold the same names with the same bytes, and the same names share a file.
bool sameFiles(const Snapshot& a, const Snapshot& b);

}  // namespace zumgrade::test
