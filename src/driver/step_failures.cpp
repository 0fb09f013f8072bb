/*
 * Words the error messages of a run's steps and hands back the exit status that goes with each.
 * Read failures and wrong layouts both go through tellCannotRead, so they look alike on standard
 * output, with the fuller reason on standard error. Printing holds a ProgressPause until the
 * function ends, so the progress line stays away between the lines of one message.
 */
#include "driver/step_failures.h"

#include <cstdio>

#include "platform/progress_line.h"

namespace zumgrade {

void say(const char* line)
{
    const ProgressPause pause;
    std::fputs(line, stdout);
}

ExitStatus cannotWrite(const char* fileName, const std::string& reason)
{
    const ProgressPause pause;
    std::printf("  ERROR : Cannot write %s\n", fileName);
    std::printf("  %s\n\n", reason.c_str());
    std::fprintf(stderr, "zumgrade: cannot write %s: %s\n", fileName, reason.c_str());
    return statusCannotWrite;
}

void tellCannotRead(const char* fileName, const std::string& shortReason, const std::string& reason)
{
    const ProgressPause pause;
    std::printf("  ERROR : Cannot read %s\n", fileName);
    std::printf("  %s\n\n", shortReason.c_str());
    std::fprintf(stderr, "zumgrade: %s\n", reason.c_str());
}

ExitStatus cannotRead(const char* fileName, const Outcome& outcome)
{
    tellCannotRead(fileName, outcome.reason(), "cannot read " + std::string(fileName) + ": " + outcome.reason());
    return statusCannotRead;
}

std::string otherLayoutReason(const char* fileName, const ContentLayout& content, Layout wanted)
{
    // The layout found is taken as the other of the two, not read from `content`, so `content`
    // must already be known to be of the other layout: 1.10 wanted gives 1.22P found.
    const Layout found = wanted == Layout::old110 ? Layout::current122P : Layout::old110;
    return std::string(fileName) + " holds " + (content.kind == FileKind::areas ? "an area database" : "a node database") +
           " of the " + std::string(layoutName(found)) + " layout, not " + std::string(layoutName(wanted)) + ": " + content.why;
}

ExitStatus otherLayout(const char* fileName, const ContentLayout& content, Layout wanted)
{
    tellCannotRead(fileName, "Not of the " + std::string(layoutName(wanted)) + " layout", otherLayoutReason(fileName, content, wanted));
    return statusCannotRead;
}

}  // namespace zumgrade
