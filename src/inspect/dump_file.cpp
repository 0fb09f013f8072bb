#include "inspect/dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "config/config_record.h"
#include "config/old_config.h"
#include "downgrade/downgraded_file.h"
#include "format/choose_layout.h"
#include "inspect/canonical_walk.h"
#include "format/file_walker.h"
#include "inspect/json_form.h"
#include "inspect/summary_form.h"
#include "inspect/text_form.h"
#include "platform/case_blind_names.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "platform/outcome.h"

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

namespace {

// Shows, in the chosen form, what `walk` tells of the file named `name` shown as `shownAs`.
template <typename Walk>
int dumpWith(std::string_view name, FileType shownAs, const DumpOptions& options, OutputBuffer& out, std::string& error,
             Walk walk)
{
    std::optional<TextForm> text;
    std::optional<JsonForm> json;
    std::optional<SummaryForm> summary;
    DumpSink* sink = nullptr;
    if (options.form == DumpForm::summary) {
        sink = &summary.emplace(out, name, shownAs, options.json);
    } else if (options.form == DumpForm::json) {
        sink = &json.emplace(out, name, shownAs);
    } else {
        sink = &text.emplace(out);
    }
    WalkResult result = WalkResult::failed;
    try {
        result = walk(*sink);
    } catch (const std::bad_alloc&) {
        error = notEnoughMemory().reason();
    }
    if (result == WalkResult::failed && json && json->started()) {
        json->endFile();  // what was written stays a whole document
    }
    return statusOf(result);
}

}  // namespace

int dumpStream(std::FILE* in, std::string_view name, FileType type, const DumpOptions& options, OutputBuffer& out,
               std::string& error)
{
    return dumpWith(name, type, options, out, error, [&](DumpSink& sink) {
        return options.canonical ? walkCanonical(in, type, options.nodeFlavour, sink, error) : walkFile(in, type, sink);
    });
}

namespace {

// Opens `path` for reading without waiting: a FIFO (or a symlink to one) would hang a plain open
// until a writer came. Only what fstat then shows to be a regular file is kept open, as an
// InputFile, which keeps the reason of a read that fails.
InputFile openRegularFile(const std::string& path, std::string& error)
{
    const int fd = fs::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        error = std::strerror(errno);
        fs::close(fd);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        fs::close(fd);
        return {};
    }
    // Reads of a regular file never wait, with or without the flag.
    InputFile file = readingFrom(fd, status);
    if (!file) {
        error = file.openOutcome().reason();
    }
    return file;
}

}  // namespace

std::optional<std::uint8_t> flavourBeside(const std::string& path)
{
    const std::optional<std::string> beside = configurationBeside(path);
    if (!beside) {
        return std::nullopt;
    }
    const InputFile config = openForReading(*beside);
    ConfigRecord record;
    try {
        if (!config || !readOldConfigFile(config.get(), record).versionFits || !config.readOutcome()) {
            return std::nullopt;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the dump itself then finds out about the memory
    }
    return defaultFlavourLetter(record.image);
}

namespace {

// The flavour letter that the 1.22P configuration `config` gives new node records; 0 when it
// cannot be read, as the downgrade then takes it.
std::uint8_t currentFlavourOf(const std::optional<std::string>& config)
{
    if (!config) {
        return 0;
    }
    const InputFile file = openForReading(*config);
    return file ? flavourOfCurrentConfig(file) : 0;
}

// The downgraded form of the 1.22P file `name`, open as `in` at its start.
int dumpDowngraded(const std::string& path, const std::string& name, std::FILE* in, FileType type,
                   const DumpOptions& options, OutputBuffer& out, std::string& error)
{
    if (type.layout != Layout::current122P) {
        error = "shown in the 1.10 layout; --downgraded shows what the downgrade makes of a file of the 1.22P layout";
        return dumpFailed;
    }
    const InputFile current = openFileForReading(name);
    if (!current) {
        error = current.openOutcome().reason();
        return dumpFailed;
    }
    InputFile kept110;
    if (const std::optional<std::string> beside = keptOldFileBeside(path)) {
        kept110 = openForReading(*beside);
        if (!kept110 && kept110.openOutcome().errorNumber() != ENOENT) {
            error = "cannot read " + *beside + ": " + kept110.openOutcome().reason();
            return dumpFailed;
        }
    }
    const std::uint8_t flavour = type.kind == FileKind::nodes ? currentFlavourOf(configurationBeside(path)) : 0;
    return dumpWith(path, {type.kind, Layout::old110}, options, out, error, [&](DumpSink& sink) {
        return walkDowngraded(in, type.kind, current, kept110 ? &kept110 : nullptr, flavour, sink, error);
    });
}

}  // namespace

int dumpFile(const std::string& path, FileType type, const DumpOptions& options, OutputBuffer& out,
             std::string& error)
{
    struct stat exists {};
    std::string name = path;
    if (lstat(path.c_str(), &exists) != 0 && errno == ENOENT) {
        const ResolvedName resolved = resolveCaseBlind(path);
        if (resolved.lookup == NameLookup::ambiguous) {
            error = "no such file, and several whose names differ from it only in case";
            return dumpFailed;
        }
        if (resolved.lookup == NameLookup::found) {
            name = resolved.name;
        }
    }
    const InputFile file = openRegularFile(name, error);
    if (!file) {
        return dumpFailed;
    }
    const int status = options.downgraded ? dumpDowngraded(path, name, file.get(), type, options, out, error)
                                          : dumpStream(file.get(), path, type, options, out, error);
    if (status == dumpFailed && error.empty()) {
        error = readErrorText(file.readOutcome());
    }
    return status;
}

}  // namespace zumgrade
