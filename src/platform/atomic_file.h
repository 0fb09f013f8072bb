// All-or-nothing writing of a data file.
//
// The content goes into a temporary file in the same directory. commit() flushes it, syncs it to
// disk, closes it with its result checked, renames it over the final name and syncs the directory.
// A reader never sees half a file; if anything fails, or commit() is never called, the temporary
// is removed and whatever stood under the final name before is left as it was.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace zumgrade {

class AtomicFileWriter {
public:
    // Starts writing the file `finalName`. When a file whose name differs only in case exists, it
    // is the one that will be replaced. Check ok() before writing.
    explicit AtomicFileWriter(std::string_view finalName);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return stream_ != nullptr && error().empty(); }
    std::FILE* stream() { return stream_; }

    // Makes the written content the file's. False on any failure (including any earlier failed
    // write on stream()); error() then tells the system's reason.
    bool commit();

    // Empty while all is well; else the reason of the first failure, as the system words it. A
    // write on stream() that failed counts from the moment it failed.
    std::string error() const;

private:
    void fail(int err);
    void discard();

    // What the stream writes goes through here to the temporary file, so that the system's reason
    // for the first failed write is kept even when the caller does not look at each write.
    struct Sink {
        int fd = -1;
        int firstError = 0;
    };
    static ssize_t writeToSink(void* cookie, const char* data, size_t size);
    static int closeSink(void* cookie);

    std::string finalName_;
    std::string tempName_;
    Sink sink_;
    std::FILE* stream_ = nullptr;  // owned; closed by commit() or discard()
    std::string error_;
};

}  // namespace zumgrade
