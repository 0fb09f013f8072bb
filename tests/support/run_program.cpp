/*
 * Starts a program in a forked child whose standard streams are three pipes, feeds it the input,
 * gathers both outputs and turns the wait status into a ProgramRun. The work in the child has a
 * fixed order: the pipes go onto descriptors 0 to 2, then come the file size limit and the
 * caller's hook, then exec. The hooks built here rely on that order, since they replace descriptor
 * 1 or give up root in the child alone. Run by root, the program's path is first checked and,
 * where needed, swapped for that of a public copy.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "support/file_size_limit.h"

namespace zumgrade::test {
namespace {

// Has no destructor: runProgram closes each end itself, at the moment the other side must see it
// gone.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        // Close-on-exec drops the child's spare copies of the ends at exec, while the dup2 copies
        // on 0 to 2 stay open. Without it the child would hold the writing end of its own input
        // and never see that input end.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read = fds[0];
        write = fds[1];
    }
};

// True when every directory above `program` lets anyone pass and anyone may run the file.
bool reachableByAnyone(const std::filesystem::path& program)
{
    struct stat info{};
    if (stat(program.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
        return false;
    }
    // For /a/b/prog this checks /a/b, /a and /. The root is its own parent, so without the break
    // below the loop would not end.
    for (std::filesystem::path dir = program.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (stat(dir.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (dir == dir.root_path()) {
            break;
        }
    }
    return true;
}

// The program, or a copy of it that anyone can run, made once in a directory of its own under
// the temporary directory, which is removed when the tests end.
std::string runnableByAnyone(const std::string& program)
{
    // Keyed by the path as the caller gave it, so a second run of the same program reuses the
    // first copy.
    static std::map<std::string, std::string> copies;
    static std::string directory;
    const std::filesystem::path path = std::filesystem::absolute(program);
    if (reachableByAnyone(path)) {
        return program;
    }
    if (const auto found = copies.find(program); found != copies.end()) {
        return found->second;
    }
    if (directory.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zumgrade-programs-XXXXXX").string();
        // mkdtemp makes the directory for its owner only; the chmod lets other users pass through
        // it.
        if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot create a directory for a program copy");
        }
        directory = pattern;
        // The handler is registered after the static string was constructed, so it runs before
        // that string is destroyed. The error code keeps a failed removal from throwing during
        // exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        });
    }
    const std::filesystem::path copy = std::filesystem::path(directory) / path.filename();
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copies[program] = copy.string();
}

}  // namespace

void becomeNobody()
{
    constexpr uid_t nobody = 65534;
    // The user goes last: once setuid has given up root, setgroups and setgid would be refused.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        _exit(99);
    }
}

std::function<void()> standardOutputLost(LostOutput how)
{
    // Captured by value, because the hook runs later, in the child, after this call has returned.
    return [how] {
        switch (how) {
        case LostOutput::full: {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, 1) < 0) {
                _exit(98);
            }
            close(full);
            break;
        }
        case LostOutput::closed: close(1); break;
        case LostOutput::brokenPipe: {
            int fds[2];
            if (pipe(fds) != 0 || dup2(fds[1], 1) < 0) {
                _exit(98);
            }
            // With both original ends closed, descriptor 1 is the only end left and the pipe has
            // no reader.
            close(fds[0]);
            close(fds[1]);
            // runProgram ignores SIGPIPE only after its first fork, so children of later calls
            // would inherit that and the first would not.
            signal(SIGPIPE, SIG_DFL);
            break;
        }
        }
    };
}

std::string lostOutputReason(LostOutput how)
{
    switch (how) {
    case LostOutput::full: return std::strerror(ENOSPC);
    case LostOutput::closed: return std::strerror(EBADF);
    case LostOutput::brokenPipe: return std::strerror(EPIPE);
    }
    return {};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final newline adds no empty line, but an empty line inside the text is kept: "a\n\nb\n"
    // gives "a", "" and "b", and an empty text gives no lines.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

ProgramRun runProgram(const std::string& given, const std::vector<std::string>& args, const RunOptions& options)
{
    const std::string program = geteuid() == 0 ? runnableByAnyone(given) : given;
    Pipe in;
    Pipe out;
    Pipe err;
    // Empties the stdio buffers before they are duplicated, so that pending test output cannot be
    // written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(in.read, 0);
        dup2(out.write, 1);
        dup2(err.write, 2);
        if (options.fileSizeLimit) {
            limitFileSize(static_cast<rlim_t>(*options.fileSizeLimit));
        }
        if (options.inChild) {
            options.inChild();
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when exec fails. _exit skips the exit handlers, one of which would delete
        // the program copies the parent still uses.
        _exit(127);
    }
    close(in.read);
    // While the parent held a writing end, its reads below would never come to the end of the
    // output.
    close(out.write);
    close(err.write);

    // The input is small; a child that does not read it gets EPIPE, which we ignore.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < options.input.size()) {
        const ssize_t n = write(in.write, options.input.data() + written, options.input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // This is the end of input for the child; a program that reads until then would otherwise wait
    // forever.
    close(in.write);

    ProgramRun run;
    // Both outputs are watched together, since a child blocked on one full pipe would never finish
    // the other.
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive without POLLIN, so any event leads to a read, which then
            // returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives exitStatus 3 and signal 0; a death by signal 13 gives -1 and 13.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

}  // namespace zumgrade::test
