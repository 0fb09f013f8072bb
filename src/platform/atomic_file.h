// All-or-nothing writing of a data file.
//
// The content goes into a temporary file in the same directory: an unnamed one where the file
// system offers it (a killed run then leaves nothing behind), else one named by our own pattern
// (see temporary_names.h). commit() flushes it, gives it its mode (and owner and group), syncs it
// to disk, checks its close, puts it under the final name and syncs the directory. A reader never
// sees half a file; if anything fails, or commit() is never called, no temporary stays and no file
// stands under the final name that was not there before.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/outcome.h"

namespace zumgrade {

// Where a new data file goes when it takes the place of an old one: under the exact name the old
// file had, and like it. An empty name leaves the writer its own name; no `like`, plain defaults.
struct NewFilePlace {
    std::string name;
    std::optional<FileAttributes> like;
};

// What a new file could not take over of the file it replaces: its owner, or its owner and group.
struct OwnerNotKept {
    std::string fileName;    // the new file's name
    bool groupKept = false;  // only the owner was lost
    FileAttributes wanted;   // of the file it replaces
    uid_t owner = 0;         // what the new file belongs to now
    gid_t group = 0;
    Outcome why;             // the system's reason
};

// Told, as it happens, of every new file that could not keep the owner of the file it replaces;
// the write goes on. The program words the note; without a listener nothing is said. Set it
// before any writer runs: it may be told from the thread that commits a file.
void listenForOwnerNotKept(std::function<void(const OwnerNotKept&)> listener);

// Whether a file that stands under the final name when a writer starts is the one the new file
// replaces, or one that the caller moves away before the commit (the downgrade writes its files
// before it renames the current ones aside): the new file then takes the name only while it is
// free, and never replaces what stands there.
enum class FinalName { replacesWhatStands, freedBeforeCommit };

class AtomicFileWriter {
public:
    // Starts writing the file `finalName`. When a file whose name differs only in case exists, the
    // new file takes that file's exact name, and replaces it unless `standing` says it is moved
    // away before the commit; otherwise the new file gets the name as given. A file that replaces
    // nothing is put there only while the name is free. `like`, when given, is the old file that the new one takes
    // the place of: the new file gets its permission bits (never a set-id or sticky bit), and its
    // owner and group where the process may set them (where not, the listener of OwnerNotKept is
    // told and the write goes on). Without it the new file gets 0666 less the umask, as a plain
    // new file would. Check ok() before writing.
    explicit AtomicFileWriter(std::string_view finalName, const std::optional<FileAttributes>& like = std::nullopt,
                              FinalName standing = FinalName::replacesWhatStands);
    // Writes `defaultName`, or the place's name when it has one, like the place's old file.
    AtomicFileWriter(std::string_view defaultName, const NewFilePlace& place, FinalName standing = FinalName::replacesWhatStands)
        : AtomicFileWriter(place.name.empty() ? defaultName : std::string_view(place.name), place.like, standing)
    {
    }
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return stream_ != nullptr && outcome().ok(); }
    std::FILE* stream() { return stream_; }

    // Hands what was written so far to the system and, once a few MB more have come, has it start
    // writing them to disk, on a second thread, so that commit()'s fsync finds less to do. For
    // writers of large files, between blocks; a failure shows, as for any write, in outcome().
    void startWriteback();

    // Makes the written content the file's: success, or the first failure (an earlier failed write
    // on stream() included), with the system's reason. After a failure nothing of the new file is
    // left.
    Outcome commit();

    // Gives the new file up, for a writer whose write failed: the temporary file is removed and
    // outcome() keeps the first failure (ECANCELED when there was none). Nothing is put in place.
    void abandon();

    // Success while all is well; else the first failure. A write on stream() that failed counts
    // from the moment it failed.
    Outcome outcome() const;
    // outcome()'s reason: empty while all is well.
    std::string error() const { return outcome().reason(); }

private:
    void fail(int err);
    void discard();
    bool giveAttributes();
    bool putInPlace();

    // What the stream writes goes through here to the temporary file, so that the system's reason
    // for the first failed write is kept even when the caller does not look at each write.
    struct Sink {
        int fd = -1;
        int firstError = 0;
        off_t written = 0;  // bytes handed to the file
    };
    static ssize_t writeToSink(void* cookie, const char* data, size_t size);
    static int closeSink(void* cookie);

    std::string finalName_;
    std::string tempName_;   // empty for an unnamed temporary
    bool unnamed_ = false;   // the temporary has no name until it is linked as finalName_
    bool replacing_ = false; // a file stood under finalName_ when we began, and is replaced
    std::optional<FileAttributes> like_;
    Sink sink_;
    // Asks the system for the writeback on a thread of its own, since the request waits when the
    // disk's queue is full, and the writing should go on meanwhile. Made once a few MB are written.
    class Writeback;
    std::unique_ptr<Writeback> writeback_;
    std::unique_ptr<char[]> buffer_;  // the stream's buffer
    std::FILE* stream_ = nullptr;  // owned; closed by commit() or discard()
    off_t writebackFrom_ = 0;      // where the writeback not yet asked for begins
    Outcome failure_;
};

}  // namespace zumgrade
