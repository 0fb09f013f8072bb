/*
 * Caps the size of files the process writes through RLIMIT_FSIZE and sets what SIGXFSZ does,
 * either for good or until a FileSizeLimit object ends.
 */
#include "support/file_size_limit.h"

#include <signal.h>

namespace zumgrade::test {
namespace {

bool lowerSoftLimit(rlim_t limit)
{
    rlimit current{};
    if (getrlimit(RLIMIT_FSIZE, &current) != 0) {
        return false;
    }
    // The hard limit stays as it is, since an unprivileged process could not raise it again to
    // restore the old state.
    current.rlim_cur = limit;
    return setrlimit(RLIMIT_FSIZE, &current) == 0;
}

void (*setAction(PastTheLimit past))(int)
{
    return signal(SIGXFSZ, past == PastTheLimit::writeFails ? SIG_IGN : SIG_DFL);
}

}  // namespace

bool limitFileSize(rlim_t limit, PastTheLimit past)
{
    setAction(past);
    return lowerSoftLimit(limit);
}

FileSizeLimit::FileSizeLimit(rlim_t limit, PastTheLimit past)
{
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
        return;
    }
    restore_ = true;
    savedAction_ = setAction(past);
    ok_ = lowerSoftLimit(limit);
}

FileSizeLimit::~FileSizeLimit()
{
    if (restore_) {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, savedAction_);
    }
}

}  // namespace zumgrade::test
