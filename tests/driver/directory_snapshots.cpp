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
        if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            snapshot.names[name] = {info.st_ino, readFileBytes(name)};
        }
    }
    return snapshot;
}

void placeSnapshot(const Snapshot& snapshot)
{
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
            byName[name] = first.try_emplace(file.inode, name).first->second;
        }
        return byName;
    };
    return contents(a) == contents(b) && firstNames(a) == firstNames(b);
}

SnapshotRecorder::SnapshotRecorder()
{
    for (const auto& [name, file] : takeSnapshot().names) {
        synced_[file.inode] = file.bytes;
    }
    record();
    fs::observeCalls([this](fs::Call call, fs::When when, int fd) {
        if (when != fs::When::after || !mayChangeTheDirectory(call)) {
            return;
        }
        if (call == fs::Call::syncFile) {
            struct stat info{};
            if (::fstat(fd, &info) == 0) {
                synced_[info.st_ino] = bytesOfDescriptor(fd);
            }
        }
        record();
    });
}

SnapshotRecorder::~SnapshotRecorder()
{
    fs::observeCalls({});
}

void SnapshotRecorder::record()
{
    Snapshot now = takeSnapshot();
    Snapshot lost = now;
    for (auto& [name, file] : lost.names) {
        const auto synced = synced_.find(file.inode);
        file.bytes = synced == synced_.end() ? Bytes{} : synced->second;
    }
    if (kills_.empty() || !(kills_.back() == now)) {
        kills_.push_back(std::move(now));
    }
    if (std::find(powerLosses_.begin(), powerLosses_.end(), lost) == powerLosses_.end()) {
        powerLosses_.push_back(std::move(lost));
    }
}

}  // namespace zumgrade::test
