/*
 * Reads the current directory into snapshots, rebuilds a directory from one, and collects the
 * states that a run goes through. After each call that may change the directory, the recorder
 * first notes the bytes of a file just synced and then takes a snapshot. It keeps that snapshot as
 * what a kill leaves, and a copy with each file cut back to its last synced bytes as what a power
 * loss leaves. The steps themselves are kept too, and the states with some directory operations
 * lost are worked out from them on request. Inode numbers tell a renamed or linked file from a new
 * one.
 */
#include "directory_snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/file_system.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

// Reads the file open as `fd` whole, through a descriptor of its own (the program's may be
// write-only), without going through the file-system door.
Bytes bytesOfDescriptor(int fd)
{
    // Opening this path gives a new descriptor with its own position, so the program's offset does
    // not move, and it works for a file that has no name yet.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    Bytes bytes;
    if (own < 0) {
        return bytes;
    }
    std::uint8_t block[65536];
    for (ssize_t n; (n = ::read(own, block, sizeof block)) > 0;) {
        bytes.insert(bytes.end(), block, block + n);
    }
    ::close(own);
    return bytes;
}

// A kind of call not listed counts as a change: that costs one more snapshot, while the opposite
// would miss a state. Syncs must count too, since they alter what a power loss leaves.
bool mayChangeTheDirectory(fs::Call call)
{
    switch (call) {
    case fs::Call::read:
    case fs::Call::stat:
    case fs::Call::openDirectory:
    case fs::Call::readDirectory:
        return false;
    default:
        return true;
    }
}

}  // namespace

Snapshot takeSnapshot()
{
    Snapshot snapshot;
    for (const std::string& name : directoryEntries(".")) {
        struct stat info{};
        // lstat does not follow symbolic links, so a link is left out like a directory, even when
        // it points to a regular file.
        if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            snapshot.names[name] = {info.st_ino, readFileBytes(name)};
        }
    }
    return snapshot;
}

void placeSnapshot(const Snapshot& snapshot)
{
    // Maps each inode of the snapshot to the first name written for it. If A and B both have inode
    // 7, A is written and B becomes a hard link to A. The new files get inode numbers of their
    // own.
    std::map<ino_t, std::string> placed;
    for (const auto& [name, file] : snapshot.names) {
        if (const auto first = placed.find(file.inode); first != placed.end()) {
            if (::link(first->second.c_str(), name.c_str()) != 0) {
                throw std::runtime_error("cannot link " + name);
            }
            continue;
        }
        writeFileBytes(name, file.bytes);
        placed[file.inode] = name;
    }
}

std::string namesOf(const std::map<std::string, Bytes>& files)
{
    std::string text;
    for (const auto& [name, bytes] : files) {
        text += " " + name + "(" + std::to_string(bytes.size()) + ")";
    }
    return text;
}

std::map<std::string, Bytes> contents(const Snapshot& snapshot)
{
    std::map<std::string, Bytes> named;
    for (const auto& [name, file] : snapshot.names) {
        named[name] = file.bytes;
    }
    return named;
}

bool sameFiles(const Snapshot& a, const Snapshot& b)
{
    // Each name with the first name of its file: the same for both when the same names are links.
    const auto firstNames = [](const Snapshot& snapshot) {
        std::map<ino_t, std::string> first;
        std::map<std::string, std::string> byName;
        for (const auto& [name, file] : snapshot.names) {
            // try_emplace keeps the entry already there, so A and B sharing a file give A for
            // both, and separate files give A and B. The result is the same whichever inode
            // numbers the two directories use.
            byName[name] = first.try_emplace(file.inode, name).first->second;
        }
        return byName;
    };
    return contents(a) == contents(b) && firstNames(a) == firstNames(b);
}

SnapshotRecorder::SnapshotRecorder()
{
    // Must come before the first record, which copies synced_ into step 0; otherwise the files
    // that stood at the start would count as never synced.
    for (const auto& [name, file] : takeSnapshot().names) {
        synced_[file.inode] = file.bytes;
    }
    record(true);
    fs::observeCalls([this](fs::Call call, fs::When when, int fd) {
        // The state before a call is the one recorded after the previous change, so only the later
        // moment is needed.
        if (when != fs::When::after || !mayChangeTheDirectory(call)) {
            return;
        }
        // Must come before record, which uses synced_. The bytes are stored by inode, not name, so
        // they still belong to the file after it is linked or renamed.
        if (call == fs::Call::syncFile) {
            struct stat info{};
            if (::fstat(fd, &info) == 0) {
                synced_[info.st_ino] = bytesOfDescriptor(fd);
            }
        }
        record(call == fs::Call::syncDirectory);
    });
}

SnapshotRecorder::~SnapshotRecorder()
{
    // The observer holds a pointer to this object, so it must be removed before the object goes.
    fs::observeCalls({});
}

namespace {

// `state` with each file's bytes as of its last sync: what a power loss leaves of them.
Snapshot withSyncedBytes(Snapshot state, const std::map<ino_t, Bytes>& synced)
{
    for (auto& [name, file] : state.names) {
        // A file never synced stays as an empty one, because its name may last when its data does
        // not.
        const auto bytes = synced.find(file.inode);
        file.bytes = bytes == synced.end() ? Bytes{} : bytes->second;
    }
    return state;
}

// The change of names from one state to the next, as one directory operation.
struct NameChange {
    std::vector<std::string> removed;
    std::map<std::string, Snapshot::File> added;
};

// Compares by inode, so a write into an existing file is no change here. Renaming T over F, from
// F=1 and T=2 to F=2, gives F and T as removed and F with inode 2 as added.
NameChange changeBetween(const Snapshot& before, const Snapshot& after)
{
    NameChange change;
    for (const auto& [name, file] : before.names) {
        const auto now = after.names.find(name);
        if (now == after.names.end() || now->second.inode != file.inode) {
            change.removed.push_back(name);
        }
    }
    for (const auto& [name, file] : after.names) {
        const auto then = before.names.find(name);
        if (then == before.names.end() || then->second.inode != file.inode) {
            change.added[name] = file;
        }
    }
    return change;
}

}  // namespace

std::vector<Snapshot> SnapshotRecorder::afterPowerLossesInAnyOrder() const
{
    std::vector<Snapshot> states;
    std::size_t base = 0;  // the step of the last sync of the directory
    std::vector<NameChange> changes;
    for (std::size_t step = 1; step < steps_.size(); ++step) {
        NameChange change = changeBetween(steps_[step - 1].state, steps_[step].state);
        if (!change.removed.empty() || !change.added.empty()) {
            changes.push_back(std::move(change));
        }
        // A power loss now: any subset of the changes since the base lasted, in their order.
        for (std::uint64_t lasted = 0; lasted < (std::uint64_t{1} << changes.size()); ++lasted) {
            // Bit i of `lasted` says whether change i survived. With two changes it runs from 0 to
            // 3, and 2 keeps only the second. The number of states doubles with each change since
            // the last directory sync, so the work between syncs must stay short.
            Snapshot state = steps_[base].state;
            for (std::size_t i = 0; i < changes.size(); ++i) {
                if ((lasted >> i & 1) == 0) {
                    continue;
                }
                // Removals come first: a replaced name is in both lists, and erasing it afterwards
                // would drop the new file.
                for (const std::string& name : changes[i].removed) {
                    state.names.erase(name);
                }
                for (const auto& [name, file] : changes[i].added) {
                    state.names[name] = file;
                }
            }
            // File bytes come from the current step, not the base, as a file's sync lasts even if
            // the directory has not been synced since.
            state = withSyncedBytes(std::move(state), steps_[step].synced);
            if (std::find(states.begin(), states.end(), state) == states.end()) {
                states.push_back(std::move(state));
            }
        }
        // From the next step on, these changes can no longer be lost, so they become part of the
        // base.
        if (steps_[step].directorySynced) {
            base = step;
            changes.clear();
        }
    }
    return states;
}

void SnapshotRecorder::record(bool directorySynced)
{
    Snapshot now = takeSnapshot();
    steps_.push_back({now, synced_, directorySynced});
    // Made before `now` is moved into kills_ below.
    Snapshot lost = withSyncedBytes(now, synced_);
    if (kills_.empty() || !(kills_.back() == now)) {
        kills_.push_back(std::move(now));
    }
    if (std::find(powerLosses_.begin(), powerLosses_.end(), lost) == powerLosses_.end()) {
        powerLosses_.push_back(std::move(lost));
    }
}

}  // namespace zumgrade::test
