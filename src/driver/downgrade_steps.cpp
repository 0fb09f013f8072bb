#include "driver/downgrade_steps.h"

#include <new>
#include <utility>

#include "driver/step_failures.h"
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

// The layout of the current file as its content tells it, or why it is not one to downgrade.
std::optional<DowngradeStop> refuseOtherLayout(const DataFile& file)
{
    if (file.kind == FileKind::areas) {
        return std::nullopt;  // its content cannot tell; the configuration read before tells for it
    }
    ContentLayout content;
    if (const Outcome identified = identifyDataFile(file.name, file.kind, content); !identified) {
        return cannotReadStop(file.kind, file.name, identified);
    }
    const std::string name(file.name);
    if (file.kind == FileKind::config && content.layout != Layout::current122P) {
        return DowngradeStop{statusConfigNotLoaded, name, "Not of the 1.22P layout", configurationNotCurrent(name, content)};
    }
    if (file.kind == FileKind::nodes && content.layout == Layout::old110) {
        return DowngradeStop{statusCannotRead, name, "Not of the 1.22P layout",
                             otherLayoutReason(name.c_str(), content, Layout::current122P)};
    }
    return std::nullopt;
}

}  // namespace

DowngradeSource openForDowngrade(FileKind kind)
{
    const DataFile& file = dataFile(kind);
    DowngradeSource source;
    source.kind = kind;
    if ((source.stop = refuseOtherLayout(file))) {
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
