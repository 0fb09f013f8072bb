/*
 * Runs a program with posix_spawnp and measures it from outside: the clock starts just before the
 * spawn and stops once wait4 has reaped the child, and that same call yields its peak memory. File
 * actions prepared beforehand give the child its directory, its output and, on request, the report
 * pipe. That pipe is read to its end before the wait. Failures to spawn or wait become exceptions.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zumgrade::bench {
namespace {

// Spawn file actions, destroyed on every way out.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// Takes the error number as an argument because the posix_spawn family returns it, while callers
// of pipe2 and wait4 pass errno.
void check(int error, const char* what)
{
    if (error != 0) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
    }
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& argv, const std::string& directory, bool wantReport)
{
    // The pointers borrow the strings of argv, and the null entry ends the array as exec requires.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    FileActions files;
    check(posix_spawn_file_actions_addchdir_np(&files.actions, directory.c_str()), "spawn setup");
    check(posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0), "spawn setup");
    int reportPipe[2] = {-1, -1};
    if (wantReport) {
        if (pipe2(reportPipe, O_CLOEXEC) != 0) {
            check(errno, "pipe");
        }
        // dup2 leaves the copy open across the exec; both originals close there.
        check(posix_spawn_file_actions_adddup2(&files.actions, reportPipe[1], 3), "spawn setup");
    }

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ);
    // While this process held the write end too, the read loop below would never see end of file.
    if (wantReport) {
        close(reportPipe[1]);
    }
    if (spawnError != 0) {
        if (wantReport) {
            close(reportPipe[0]);
        }
        check(spawnError, ("cannot start " + argv[0]).c_str());
    }
    // Draining comes before the wait: a child blocked on a full pipe would never exit.
    if (wantReport) {
        char buffer[256];
        for (;;) {
            const ssize_t n = read(reportPipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            run.report.append(buffer, static_cast<std::size_t>(n));
        }
        close(reportPipe[0]);
    }
    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            check(errno, "wait4");
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so it needs no conversion.
    run.peakResidentKiB = usage.ru_maxrss;
    return run;
}

long ownPeakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace zumgrade::bench
