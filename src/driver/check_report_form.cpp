/*
 * Turns a CheckReport into indented text or one JSON document. Both forms go through the files in
 * order, then give the directory's state, the losses when a downgrade was checked, and the
 * outcome. countsOf and dropsOf choose by file kind which findings apply and what they are called,
 * and both forms draw on them, so an entry added there shows up in each. printCheckReport picks
 * the form and returns the status that the report carries.
 */
#include "driver/check_report_form.h"

#include "driver/downgrade_steps.h"
#include "driver/stop_reasons.h"
#include "inspect/json_vocabulary.h"

namespace zumgrade {
namespace {

// Needs both numbers to be set, as it dereferences them unchecked. Callers test versionMajor
// alone, so the two must be filled in together.
std::string versionText(const CheckedFile& file)
{
    return std::to_string(*file.versionMajor) + "." + std::to_string(*file.versionMinor);
}

// What the counts of a file are called, in the order shown: text and JSON names.
struct Count {
    const char* name;
    const char* jsonName;
    std::uint64_t inFile;
    std::uint64_t kept;
};

// The general counters change meaning with the kind: listEntries are a configuration's addresses
// but an area file's links, and records are areas or nodes. A value outside the three kinds gives
// an empty list.
std::vector<Count> countsOf(const CheckedFile& file)
{
    const FileFindings& found = file.findings;
    switch (file.kind) {
    case FileKind::config:
        return {{"addresses", "addresses", found.listEntries, file.keptEntries}, {"items", "items", found.items, file.keptItems}};
    case FileKind::areas:
        return {{"areas", "areas", found.records, file.keptRecords}, {"links", "links", found.listEntries, file.keptEntries}};
    case FileKind::nodes: return {{"nodes", "nodes", found.records, file.keptRecords}};
    }
    return {};
}

// The listing is borrowed from the file's findings, so a Drop must not outlive the CheckedFile it
// was made from.
struct Drop {
    const char* name;
    const char* jsonName;
    const Listing* listing;
};

std::vector<Drop> dropsOf(const CheckedFile& file)
{
    const FileFindings& found = file.findings;
    switch (file.kind) {
    case FileKind::config: return {{"repeated addresses", "repeatedAddresses", &found.repeatedEntries}};
    case FileKind::areas:
        return {{"repeated areas", "repeatedAreas", &found.repeatedRecords},
                {"repeated links", "repeatedLinks", &found.repeatedEntries}};
    case FileKind::nodes: return {{"repeated nodes", "repeatedNodes", &found.repeatedRecords}};
    }
    return {};
}

// Pads the label to 20 columns after an indent of two, so that values line up: "damage" has 6
// characters and gets 14 spaces. A label of 20 or more still gets one space to part it from its
// value.
void line(std::string& out, const std::string& label, const std::string& value)
{
    out += "  " + label;
    out.append(label.size() < 20 ? 20 - label.size() : 1, ' ');
    out += value + "\n";
}

void listingText(std::string& out, const std::string& label, std::uint64_t total, const std::vector<Finding>& listed)
{
    std::string value = std::to_string(total);
    // The total can exceed what was kept for listing: with a total of 250 and 100 listed, the
    // value reads "250 (the first 100 shown)".
    if (total > listed.size()) {
        value += " (the first " + std::to_string(listed.size()) + " shown)";
    }
    line(out, label, value);
    for (const Finding& item : listed) {
        // Items are indented by 24, two columns deeper than the values that line() writes at 22.
        out.append(24, ' ');
        out += item.text() + "\n";
    }
}

// `action` is what reads the file: "conversion", or "downgrade" for the downgrade's check.
void fileText(std::string& out, const CheckedFile& file, const std::string& action)
{
    out += file.name + "\n";
    // Each check up to the walk ends the file's section when it fails, since what follows relies
    // on it: front() below needs exactly one name on disk, and the size is shown only for a
    // regular file.
    if (file.onDisk.empty()) {
        line(out, "name on disk", "none: missing");
        return;
    }
    if (file.onDisk.size() > 1) {
        line(out, "name on disk", listedNames(file.onDisk) + ": they differ only in case");
        return;
    }
    line(out, "name on disk", file.onDisk.front());
    if (!file.regular) {
        line(out, "file", "not a regular file");
        return;
    }
    line(out, "file", "regular, " + std::to_string(file.size) + " bytes");
    // The layout's origin decides the wording: version numbers when the file has them, else its
    // own content, else what the configuration implies.
    if (file.versionMajor) {
        const bool converted = file.layout == Layout::current122P;
        line(out, "layout", std::string(file.layoutKnown ? layoutName(file.layout) : "unknown")
                                + " (version numbers " + versionText(file) + ")"
                                + (converted ? ": this directory looks converted" : ""));
    } else if (file.layoutSource == LayoutSource::content) {
        line(out, "layout", std::string(layoutName(file.layout)) + ", by its content: " + file.content.why);
    } else {
        line(out, "layout", std::string(layoutName(file.layout)) + ", as the configuration");
    }
    // Without a completed walk there are no counts, drops or damage to show. The walk's own error
    // comes first, and the reader's stands in when the walk gave none.
    if (!file.findings.walked) {
        line(out, "not read", file.findings.error.empty() ? file.readError : file.findings.error);
        return;
    }
    // The walk can succeed on a file that was not read. Its counts are then shown alone, because
    // the kept numbers only mean something after a reading.
    const bool converts = file.read;
    for (const Count& count : countsOf(file)) {
        std::string value = std::to_string(count.inFile);
        if (converts) {
            value += ", " + std::to_string(count.kept) + " kept by the " + action;
        }
        line(out, count.name, value);
    }
    for (const Drop& drop : dropsOf(file)) {
        listingText(out, drop.name, drop.listing->total, drop.listing->listed);
    }
    if (file.findings.damage.empty()) {
        line(out, "damage", "none");
    } else {
        line(out, "damage", std::to_string(file.findings.damage.size()));
        for (const Finding& place : file.findings.damage) {
            out.append(24, ' ');
            out += place.placeText() + "\n";  // as the run warns of it
        }
        line(out, "trailing bytes", std::to_string(file.findings.trailingBytes));
        // Only the first warning carries the label; the others get an empty one, which line() pads
        // to the same column.
        const std::vector<std::string> warnings = describeDamage(file.damage);
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            line(out, i == 0 ? "the run warns" : "", warnings[i]);
        }
    }
    // Reached only when the walk succeeded, so this reports a reader that failed all the same,
    // beneath the findings of the walk.
    if (!file.readError.empty() && file.kind != FileKind::config) {
        line(out, "not read", file.readError);
    }
}

// A repeat or damage in the words zumdump uses: the place, then the tag, address or reason.
Json findingJson(const Finding& finding)
{
    Json json = placeJson(finding.record, finding.number, finding.offset);
    if (!finding.tag.empty()) {
        json["tag"] = jsonCharacters(finding.tag);
    }
    if (finding.address) {
        json["address"] = addressJson(*finding.address);
    }
    if (!finding.reason.empty()) {
        json["reason"] = jsonCharacters(finding.reason);
    }
    return json;
}

Json findingsJson(const std::vector<Finding>& findings)
{
    // Starts as an array because a default Json is null, and an empty list would then be written
    // as null instead of [].
    Json json = Json::array();
    for (const Finding& finding : findings) {
        json.push_back(findingJson(finding));
    }
    return json;
}

Json listingJson(const Listing& listing)
{
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this gives {"total": ..., "listed": [...]} and not nested arrays.
    return {{"total", listing.total}, {"listed", findingsJson(listing.listed)}};
}

// The keys are the same for an upgrade and a downgrade: this function is not told the action, so
// "readByConversion" and "keptByConversion" serve both. Scripts find the action under "outcome".
Json fileJson(const CheckedFile& file)
{
    Json json;
    json["name"] = file.name;
    json["keptName"] = file.keptName;
    json["kind"] = kindOption(file.kind);
    json["namesOnDisk"] = file.onDisk;
    json["regular"] = file.regular;
    json["size"] = file.size;
    if (file.versionMajor) {
        json["versionNumbers"] = versionText(file);
    }
    // An unknown layout is null, whereas version numbers that were not found leave their key out
    // altogether.
    json["layout"] = file.layoutKnown ? Json(layoutName(file.layout)) : Json(nullptr);
    json["layoutFrom"] = file.layoutSource == LayoutSource::content ? "content"
                         : file.kind == FileKind::config            ? "versionNumbers"
                                                                    : "configuration";
    json["contentTells"] = file.content.why;
    json["readByConversion"] = file.read;
    json["readError"] = file.readError.empty() ? Json(nullptr) : Json(file.readError);
    if (file.findings.walked) {
        // Each reference into json is used up before the next key is added, since an object type
        // that keeps its members in order may move them when it grows.
        Json& counts = json["counts"];
        for (const Count& count : countsOf(file)) {
            counts[count.jsonName] = count.inFile;
        }
        // As in the text form, the kept counts appear only when the file was read, so a script
        // must expect the key to be absent.
        if (file.read) {
            Json& kept = json["keptByConversion"];
            for (const Count& count : countsOf(file)) {
                kept[count.jsonName] = count.kept;
            }
        }
        Json& drops = json["drops"];
        for (const Drop& drop : dropsOf(file)) {
            drops[drop.jsonName] = listingJson(*drop.listing);
        }
        json["damage"] = findingsJson(file.findings.damage);
        json["trailingBytes"] = file.findings.trailingBytes;
    } else {
        json["walkError"] = file.findings.error;
    }
    // The run warns of a file's damage, place by place, when its reader found any.
    Json& warned = json["damageTheRunWarnsOf"];
    warned = Json::array();
    // Two sources meet here: file.damage says whether the reader met damage, while the places come
    // from the walk. Damage that only the walk found stays under "damage" and leaves this array
    // empty.
    if (file.damage.any()) {
        warned = findingsJson(file.findings.damage);
    }
    json["whatTheRunDoesWithIt"] = describeDamage(file.damage);
    return json;
}

}  // namespace

std::string checkReportText(const CheckReport& report)
{
    std::string out;
    for (const CheckedFile& file : report.files) {
        fileText(out, file, report.downgrade ? "downgrade" : "conversion");
    }
    out += "Directory\n";
    line(out, "kept names taken", report.keptNamesTaken.empty() ? "none" : listedNames(report.keptNamesTaken));
    std::vector<std::string> twins;
    for (const auto& group : report.caseTwins) {
        twins.push_back(listedNames(group));
    }
    // The lambda is called on the spot, and only when there are twins. It joins the groups with ";
    // ", putting the separator before every group but the first.
    line(out, "case twins", twins.empty() ? "none" : [&] {
        std::string all;
        for (const std::string& group : twins) {
            if (!all.empty()) {
                all += "; ";
            }
            all += group;
        }
        return all;
    }());
    line(out, "stale temporaries",
         report.staleTemporaries.empty() ? "none" : listedNames(report.staleTemporaries) + " (the run removes them)");
    line(out, "lock", report.lockHeldByAnother ? "held by another run" : "free");
    // The section is left out for an upgrade; for a downgrade it appears even with no losses, as
    // "fields lost" 0.
    if (report.downgrade) {
        out += "Losses\n";
        line(out, "fields lost", std::to_string(report.losses.size()));
        for (const FieldLoss& loss : report.losses) {
            out.append(24, ' ');
            out += lossText(loss) + "\n";
        }
    }
    out += '\n';
    out += report.outcomeLine();
    out += '\n';
    if (!report.next.empty()) {
        out += report.next + "\n";
    }
    return out;
}

std::string checkReportJson(const CheckReport& report)
{
    Json json;
    Json& files = json["files"];
    files = Json::array();
    for (const CheckedFile& file : report.files) {
        files.push_back(fileJson(file));
    }
    json["keptNamesTaken"] = report.keptNamesTaken;
    json["caseTwins"] = report.caseTwins;
    json["staleTemporaries"] = report.staleTemporaries;
    json["lockHeldByAnother"] = report.lockHeldByAnother;
    // The key exists only for a downgrade, where an empty array means that no field would be lost.
    if (report.downgrade) {
        Json& losses = json["losses"];
        losses = Json::array();
        for (const FieldLoss& loss : report.losses) {
            losses.push_back({{"file", dataFile(loss.kind).name},
                              {"kind", kindOption(loss.kind)},
                              {"record", jsonCharacters(loss.record)},
                              {"field", loss.field},
                              {"value", jsonCharacters(loss.value)}});
        }
    }
    Json& outcome = json["outcome"];
    outcome["action"] = report.downgrade ? "downgrade" : "upgrade";
    // An empty stopsAt is what marks a run that would go through; the same test turns "stopsAt"
    // into null below.
    outcome["converts"] = report.stopsAt.empty();
    outcome["exitStatus"] = report.status;
    outcome["stopsAt"] = report.stopsAt.empty() ? Json(nullptr) : Json(report.stopsAt);
    outcome["reason"] = report.reason.empty() ? Json(nullptr) : Json(report.reason);
    outcome["next"] = report.next.empty() ? Json(nullptr) : Json(report.next);
    outcome["dropping"] = report.dropping;
    outcome["text"] = report.outcomeLine();
    // Tags are bytes: a byte that is not UTF-8 is shown as U+FFFD rather than refused.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

ExitStatus printCheckReport(const CheckReport& report, bool json)
{
    // The whole report is built before any of it is written, and goes out by its length, so the
    // text need not end at a NUL.
    const std::string text = json ? checkReportJson(report) : checkReportText(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return report.status;
}

}  // namespace zumgrade
