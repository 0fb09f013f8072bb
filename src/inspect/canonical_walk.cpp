#include "inspect/canonical_walk.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "address/address_list.h"
#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "downgrade/downgraded_file.h"
#include "format/field_emitter.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"

namespace zumgrade {

namespace {

constexpr std::uint64_t entrySize = 1 + sizeof(NetAddress);  // marker and address

// Keeps the damage of a walk and nothing else.
class DamageCollector final : public FieldlessSink {
public:
    struct Damage {
        std::uint64_t offset;
        std::string record;
        std::size_t number;
        std::string reason;
        std::uint64_t strayBytes;
    };
    std::vector<Damage> found;

    void beginRecord(const RecordHeading&) override {}
    void beginList(std::string_view, int) override {}
    void listEntry(std::uint64_t, std::uint8_t, const NetAddress&) override {}
    void endList() override {}
    void endRecord() override {}
    void damage(const DamageFound& damage) override
    {
        found.push_back({damage.offset, std::string(damage.record), damage.number, std::string(damage.reason),
                         damage.strayBytes});
    }
    void endFile() override {}
};

// Hands on all but the end of the file, so that a walk over one stream can be followed by the
// damage of another before the end.
class UnendedSink final : public DumpSink {
public:
    explicit UnendedSink(DumpSink& to) : to_(to) {}

    void text(std::string_view name, std::span<const std::uint8_t> field) override { to_.text(name, field); }
    void numbers(std::string_view name, std::span<const std::int64_t> values, bool isArray) override
    {
        to_.numbers(name, values, isArray);
    }
    void address(std::string_view name, const NetAddress& address) override { to_.address(name, address); }
    void bytes(std::string_view name, std::span<const std::uint8_t> block) override { to_.bytes(name, block); }
    void beginGroup(std::string_view name, std::size_t index) override { to_.beginGroup(name, index); }
    void endGroup() override { to_.endGroup(); }
    void beginRecord(const RecordHeading& heading) override { to_.beginRecord(heading); }
    void beginList(std::string_view name, int keepSorted) override { to_.beginList(name, keepSorted); }
    void listEntry(std::uint64_t offset, std::uint8_t marker, const NetAddress& address) override
    {
        to_.listEntry(offset, marker, address);
    }
    void endList() override { to_.endList(); }
    void endRecord() override { to_.endRecord(); }
    void damage(const DamageFound& found) override { to_.damage(found); }
    void endFile() override {}

private:
    DumpSink& to_;
};

// Tells the list as the writer writes it, each entry behind a marker 1, from `offset` on; returns
// the offset behind its end marker.
std::uint64_t emitList(AddressList& list, std::string_view name, int keepSorted, std::uint64_t offset, DumpSink& sink)
{
    sink.beginList(name, keepSorted);
    NetAddress address{};
    for (NetAddress* entry = addressListFirst(list, address); entry != nullptr;
         entry = addressListNext(list, address)) {
        sink.listEntry(offset, 1, *entry);
        offset += entrySize;
    }
    sink.endList();
    return offset + 1;
}

void emitConfig(ConfigRecord& config, DumpSink& sink)
{
    sink.beginRecord({.what = "configuration", .number = 1, .offset = 0});
    emitFields(config.image, sink);
    std::uint64_t offset = emitList(config.addresses, "addresses", 0, sizeof(ConfigImage), sink);
    sink.endRecord();
    std::size_t number = 0;
    for (const ConfigItemImage& item : config.items) {
        ++offset;  // the item's marker
        sink.beginRecord({.what = "item", .number = ++number, .offset = offset});
        emitFields(item, sink);
        sink.endRecord();
        offset += sizeof item;
    }
}

void emitAreas(AreaList& areas, DumpSink& sink)
{
    std::uint64_t offset = 0;
    std::size_t number = 0;
    for (AreaRecord& area : areas) {
        sink.beginRecord({.what = "area", .number = ++number, .offset = offset, .tag = area.image.tag});
        emitFields(area.image, sink);
        offset = emitList(area.links, "links", 1, offset + sizeof area.image, sink);
        sink.endRecord();
    }
}

void emitNodes(const NodeList& nodes, DumpSink& sink)
{
    std::uint64_t offset = 0;
    std::size_t number = 0;
    for (const NodeRecord& node : nodes) {
        sink.beginRecord({.what = "node", .number = ++number, .offset = offset, .address = &node.address});
        emitFields(node, sink);
        sink.endRecord();
        offset += sizeof node;
    }
}

// Reads the file with the program's reader for its kind and layout and tells what it read.
void emitConverted(std::FILE* in, FileType type, std::uint8_t nodeFlavour, DumpSink& sink)
{
    const bool old = type.layout == Layout::old110;
    switch (type.kind) {
    case FileKind::config:
        // The version has been checked, so neither reader refuses the file; a file cut short
        // inside an item keeps the items before it, which is what is shown.
        if (old) {
            loadOldConfig(in);
        } else {
            (void)loadConfig(in, refuseOtherVersion);
        }
        emitConfig(globalConfig(), sink);
        break;
    case FileKind::areas: {
        AreaList areas = old ? loadOldAreaDatabase(in) : readAreaDatabase(in);
        emitAreas(areas, sink);
        break;
    }
    case FileKind::nodes:
        emitNodes(old ? loadOldNodeDatabase(in, nodeFlavour) : readNodeDatabase(in), sink);
        break;
    }
}

void emitDamage(const DamageCollector& damage, DumpSink& sink)
{
    for (const auto& found : damage.found) {
        sink.damage({found.offset, found.record, found.number, found.reason, found.strayBytes});
    }
}

}  // namespace

WalkResult walkCanonical(std::FILE* in, FileType type, std::uint8_t nodeFlavour, DumpSink& sink,
                         std::string& error)
{
    // The conversion's readers refuse a configuration of another version (or ask about it).
    if (type.kind == FileKind::config) {
        std::uint8_t numbers[4] = {};
        if (std::fread(numbers, 1, sizeof numbers, in) == sizeof numbers) {
            error = versionMismatch(type.layout, static_cast<std::int16_t>(numbers[0] | numbers[1] << 8),
                                    static_cast<std::int16_t>(numbers[2] | numbers[3] << 8));
            if (!error.empty()) {
                return WalkResult::failed;
            }
        }
        std::rewind(in);
    }
    DamageCollector damage;
    const WalkResult asItStands = walkFile(in, type, damage);
    if (asItStands == WalkResult::failed) {
        return asItStands;
    }
    // The current reader refuses a configuration record cut short, and the old one an old record
    // without its version numbers; only the damage is shown for them. The old reader converts a
    // record cut short behind its version numbers, as a run would.
    const bool recordCutShort = type.kind == FileKind::config && !damage.found.empty() &&
                                damage.found.front().offset == 0 &&
                                (type.layout == Layout::current122P || damage.found.front().strayBytes < 4);
    if (!recordCutShort) {
        std::rewind(in);
        emitConverted(in, type, nodeFlavour, sink);
    }
    emitDamage(damage, sink);
    sink.endFile();
    return asItStands;
}

WalkResult walkDowngraded(std::FILE* in, FileKind kind, const InputFile& current, const InputFile* kept110,
                          std::uint8_t flavour, DumpSink& sink, std::string& error)
{
    DamageCollector damage;
    const WalkResult asItStands = walkFile(in, {kind, Layout::current122P}, damage);
    if (asItStands == WalkResult::failed) {
        return asItStands;
    }
    const FilePtr downgraded(std::tmpfile());
    if (!downgraded) {
        error = "cannot make a temporary file for the downgrade: " + Outcome::failure(errno).reason();
        return WalkResult::failed;
    }
    const DowngradeOutcome made = downgradeFile(kind, current, kept110, flavour, downgraded.get(), [](const FieldLoss&) {});
    if (!made.read) {
        error = made.read.reason();
        return WalkResult::failed;
    }
    if (!made.written || std::fflush(downgraded.get()) != 0 || std::ferror(downgraded.get()) != 0) {
        error = "cannot write the downgrade to a temporary file: " + Outcome::failure(errno).reason();
        return WalkResult::failed;
    }
    std::rewind(downgraded.get());
    // The downgrade writes whole records only, so this walk finds no damage of its own.
    UnendedSink records(sink);
    if (walkFile(downgraded.get(), {kind, Layout::old110}, records) == WalkResult::failed) {
        error = "cannot read the downgrade back from its temporary file";
        return WalkResult::failed;
    }
    emitDamage(damage, sink);
    sink.endFile();
    return asItStands;
}

}  // namespace zumgrade
