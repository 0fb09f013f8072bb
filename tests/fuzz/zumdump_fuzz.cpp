// Feeds arbitrary bytes to zumdump's reading and printing. The first input byte picks the file
// kind and layout and the form (text, JSON, summary, or the conversion's view); the rest is the
// file's content. Built only with -DZUMGRADE_FUZZ=ON and clang (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inspect/dump_file.h"

namespace {

using namespace zumgrade;

constexpr FileType types[] = {
    {FileKind::config, Layout::old110}, {FileKind::config, Layout::current122P},
    {FileKind::areas, Layout::old110},  {FileKind::areas, Layout::current122P},
    {FileKind::nodes, Layout::old110},  {FileKind::nodes, Layout::current122P},
};
constexpr std::size_t typeCount = sizeof types / sizeof types[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const FileType type = types[data[0] % typeCount];
    DumpOptions options;
    switch (data[0] / typeCount % 5) {
    case 0: options.form = DumpForm::text; break;
    case 1: options.form = DumpForm::json; break;
    case 2: options.form = DumpForm::summary; break;
    case 3: options.form = DumpForm::summary; options.json = true; break;
    default: options.canonical = true; break;
    }

    // fmemopen refuses a buffer of length 0; an empty file is a file of its own.
    static char emptyFile[1];
    char* content = size > 1 ? const_cast<char*>(reinterpret_cast<const char*>(data + 1)) : emptyFile;
    std::FILE* in = size > 1 ? fmemopen(content, size - 1, "rb") : std::tmpfile();
    if (in == nullptr) {
        std::abort();
    }
    std::string shown;
    std::string error;
    int status = 0;
    {
        OutputBuffer out(shown);
        status = dumpStream(in, "fuzz", type, options, out, error);
    }
    std::fclose(in);
    if (status < dumpWhole || status > dumpFailed || (status == dumpFailed) == error.empty()) {
        std::abort();  // every failure says why, and nothing else is a failure
    }
    return 0;
}
