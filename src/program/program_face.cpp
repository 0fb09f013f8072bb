/*
 * Prints the version text to standard output and usage errors to standard error, each under the
 * name of the calling program.
 */
#include "program/program_face.h"

#include <cstdio>

#include "program/version.h"

namespace zumgrade {

void printVersion(std::string_view program)
{
    // A string_view need not end in a null byte, so printf gets the length as the precision, which
    // must be an int.
    const int width = static_cast<int>(program.size());
    std::printf("%.*s (Zumgrade) %s\n%s\n", width, program.data(), versionText, copyrightLine);
    std::printf("License: %s; its text comes with the program's documentation.\n", licenseName);
    std::fputs("This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               stdout);
}

int reportUsageError(std::string_view program, std::string_view message)
{
    const int width = static_cast<int>(program.size());
    std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help' for more information.\n", width, program.data(),
                 static_cast<int>(message.size()), message.data(), width, program.data());
    // Handed back so that the caller can end with it directly.
    return statusUsageError;
}

}  // namespace zumgrade
