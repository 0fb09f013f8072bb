#include "inspect/dump_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "inspect/canonical_walk.h"
#include "inspect/file_walker.h"
#include "inspect/json_form.h"
#include "inspect/summary_form.h"
#include "inspect/text_form.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

int statusOf(WalkResult result)
{
    switch (result) {
    case WalkResult::whole: return dumpWhole;
    case WalkResult::damaged: return dumpDamaged;
    case WalkResult::failed: return dumpFailed;
    }
    return dumpFailed;
}

}  // namespace

int dumpStream(std::FILE* in, std::string_view name, FileType type, const DumpOptions& options, OutputBuffer& out,
               std::string& error)
{
    std::optional<TextForm> text;
    std::optional<JsonForm> json;
    std::optional<SummaryForm> summary;
    DumpSink* sink = nullptr;
    if (options.form == DumpForm::summary) {
        sink = &summary.emplace(out, name, type, options.json);
    } else if (options.form == DumpForm::json) {
        sink = &json.emplace(out, name, type);
    } else {
        sink = &text.emplace(out);
    }
    const WalkResult result =
        options.canonical ? walkCanonical(in, type, *sink, error) : walkFile(in, type, *sink, error);
    if (result == WalkResult::failed && json && json->started()) {
        json->endFile();  // what was written stays a whole document
    }
    return statusOf(result);
}

int dumpFile(const std::string& path, FileType type, const DumpOptions& options, OutputBuffer& out,
             std::string& error)
{
    std::string name = path;
    FilePtr file(std::fopen(name.c_str(), "rb"));
    if (!file && errno == ENOENT) {
        const ResolvedName resolved = resolveCaseBlind(path);
        if (resolved.lookup == NameLookup::ambiguous) {
            error = "no such file, and several whose names differ from it only in case";
            return dumpFailed;
        }
        if (resolved.lookup == NameLookup::found) {
            name = resolved.name;
            file.reset(std::fopen(name.c_str(), "rb"));
        } else {
            errno = ENOENT;
        }
    }
    if (!file) {
        error = std::strerror(errno);
        return dumpFailed;
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) {
        error = std::strerror(errno);
        return dumpFailed;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return dumpFailed;
    }
    std::setvbuf(file.get(), nullptr, _IOFBF, std::size_t{1} << 18);
    return dumpStream(file.get(), path, type, options, out, error);
}

}  // namespace zumgrade
