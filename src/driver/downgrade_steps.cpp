#include "driver/downgrade_steps.h"

#include <new>
#include <utility>

#include "driver/step_failures.h"
#include "driver/stop_reasons.h"
#include "format/identify_layout.h"
#include "platform/case_blind_names.h"

namespace zumgrade {
namespace {

// A configuration that cannot be read stops the downgrade as status 2; an area or node file, 4.
ExitStatus stopStatus(FileKind kind)
{
    return kind == FileKind::config ? statusConfigNotLoaded : statusCannotRead;
}

DowngradeStop cannotReadStop(FileKind kind, std::string_view file, const Outcome& outcome)
{
    return {stopStatus(kind), std::string(file), outcome.reason(), "cannot read " + std::string(file) + ": " + outcome.reason()};
}

// Why the current configuration is not of the 1.22P layout, as its content tells.
std::string configurationNotCurrent(std::string_view name, const ContentLayout& content)
{
    if (content.layout == Layout::old110) {
        return std::string(name) + " holds a configuration of version numbers 1.2, the 1.10 layout, not 1.3 of the 1.22P layout";
    }
    if (content.versionMajor) {
        return std::string(name) + " holds a configuration of version numbers " + std::to_string(*content.versionMajor) + "." +
               std::to_string(*content.versionMinor) + ", not 1.3 of the 1.22P layout";
    }
    return std::string(name) + " is no configuration of the 1.22P layout: " + content.why;
}

// Why the data file `name` of `kind` is not of the layout `wanted`, as its content tells: the
// current files must hold the 1.22P layout, the kept ones 1.10 (a kept file of the other layout
// would give back fields of garbage). An area file's content cannot tell; the configuration
// beside it tells for it.
std::optional<DowngradeStop> refuseOtherLayout(std::string_view name, FileKind kind, Layout wanted)
{
    if (kind == FileKind::areas) {
        return std::nullopt;
    }
    ContentLayout content;
    if (const Outcome identified = identifyDataFile(name, kind, content); !identified) {
        return cannotReadStop(kind, name, identified);
    }
    const std::string fileName(name);
    const std::string shortReason = "Not of the " + std::string(layoutName(wanted)) + " layout";
    if (kind == FileKind::config && content.layout != wanted) {
        return DowngradeStop{statusConfigNotLoaded, fileName, shortReason,
                             wanted == Layout::old110 ? configurationNotOld(fileName) : configurationNotCurrent(fileName, content)};
    }
    if (kind == FileKind::nodes && content.layout && content.layout != wanted) {
        return DowngradeStop{statusCannotRead, fileName, shortReason, otherLayoutReason(fileName.c_str(), content, wanted)};
    }
    return std::nullopt;
}

}  // namespace

DowngradeSource openForDowngrade(FileKind kind)
{
    const DataFile& file = dataFile(kind);
    DowngradeSource source;
    source.kind = kind;
    if ((source.stop = refuseOtherLayout(file.name, kind, Layout::current122P))) {
        return source;
    }
    source.nameOnDisk = resolveCaseBlind(file.name).name;
    source.current = openForReading(file.name);
    if (!source.current) {
        source.stop = cannotReadStop(kind, file.name, source.current.openOutcome());
        return source;
    }
    // The kept file gives back what the upgrade dropped; a kept file that stands but cannot be
    // read is a stop, not a reason to write those fields as zero.
    Outcome listing;
    if (!caseVariants(file.keptName, &listing).empty() || !listing) {
        if ((source.stop = refuseOtherLayout(file.keptName, kind, Layout::old110))) {
            return source;
        }
        source.kept = openForReading(file.keptName);
        if (!*source.kept) {
            source.stop = cannotReadStop(kind, file.keptName, source.kept->openOutcome());
        }
    }
    return source;
}

DowngradeOutcome writeDowngrade(DowngradeSource& source, std::uint8_t flavour, std::FILE* out, const LossSink& lost,
                                const std::function<void()>& afterBlock)
{
    DowngradeOutcome outcome;
    try {
        outcome = downgradeFile(source.kind, source.current, source.kept ? &*source.kept : nullptr, flavour, out, lost, afterBlock);
    } catch (const std::bad_alloc&) {
        outcome.read = notEnoughMemory();
    }
    if (!outcome.read) {
        source.stop = cannotReadStop(source.kind, dataFile(source.kind).name, outcome.read);
    }
    return outcome;
}

std::uint8_t currentConfigFlavour()
{
    const InputFile config = openForReading(dataFile(FileKind::config).name);
    return config ? flavourOfCurrentConfig(config) : 0;
}

std::string lossText(const FieldLoss& loss)
{
    return std::string(dataFile(loss.kind).name) + " " + (loss.record.empty() ? std::string("configuration") : loss.record) + " " +
           loss.field + " " + loss.value;
}

FilePtr openDiscardingStream()
{
    const cookie_io_functions_t discard{nullptr, [](void*, const char*, size_t size) { return static_cast<ssize_t>(size); },
                                        nullptr, nullptr};
    return FilePtr(fopencookie(nullptr, "wb", discard));
}

}  // namespace zumgrade
