// A limit on the size of the files this process writes, to make writes fail as on a full drive.
#pragma once

#include <sys/resource.h>

namespace zumgrade::test {

enum class PastTheLimit {
    writeFails,    // SIGXFSZ is ignored: the write fails with EFBIG, as on a full drive
    processEnds,   // SIGXFSZ ends the process, as a kill in the middle of a write would
};

// Lowers the limit for the rest of the process (a child that goes on to exit or exec); false
// when the limit could not be set.
bool limitFileSize(rlim_t limit, PastTheLimit past = PastTheLimit::writeFails);

// The same for as long as the object lives; the old limit and the old SIGXFSZ action come back
// at the end of its scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit, PastTheLimit past = PastTheLimit::writeFails);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return ok_; }  // whether the limit is in force

private:
    rlimit saved_{};
    void (*savedAction_)(int) = nullptr;
    bool restore_ = false;
    bool ok_ = false;
};

}  // namespace zumgrade::test
