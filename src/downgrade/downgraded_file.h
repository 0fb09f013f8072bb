// The way back: the file of the 1.10 layout that a data file of the 1.22P layout downgrades to.
//
// Each record goes back field by field to its 1.10 place (the reverse conversions sit beside the
// forward ones in the record modules). What the upgrade drops comes from the kept 1.10 file when
// there is one (the configuration as a whole, areas matched by tag, nodes by address as the
// upgrade keys them), and is zero otherwise. A field is lost when upgrading its downgraded record
// does not give it back; every such field is handed to the caller, in file order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "format/file_type.h"
#include "platform/data_file.h"
#include "platform/input_damage.h"
#include "platform/outcome.h"

namespace zumgrade {

// One field of a current record that the 1.10 layout cannot carry.
struct FieldLoss {
    FileKind kind = FileKind::config;
    // Which record: empty for the configuration record itself, "item N" (from 1) for an item of
    // its chain, the tag of an area, the address of a node (as formatAddress writes it, with its
    // domain).
    std::string record;
    // Which field, by the names of the record's forEachField: "extensionBlock",
    // "slots[3].slotWord", "text30"; "links" for an address of an area's list (or "addresses" for
    // one of the configuration's) that the upgrade drops as a repeat; "record" for a whole record
    // whose key repeats one before it.
    std::string field;
    std::string value;  // the value that would be lost, as text
};

using LossSink = std::function<void(const FieldLoss&)>;

// What downgrading one file gave.
struct DowngradeOutcome {
    Outcome read;             // reading the current or the kept file failed, or memory ran out
    bool written = false;     // every byte went to the output stream
    std::uint64_t losses = 0; // fields handed to the sink
    std::uint64_t records = 0;// records written (of the configuration: its record and its items)
    InputDamage damage;       // what the current file cut short or held behind its last record
};

// The current file is read as the current readers read it. A node file's final part record and
// an area file's trailing piece shorter than a record are dropped (damage.trailingBytes); a last
// area whose list the file cuts short is written with the entries it holds whole, an item of the
// configuration's chain cut short is dropped (damage.listCutShort); bytes behind the chain are
// counted in damage.trailingBytes. A configuration shorter than its record is not downgraded:
// `read` fails, and damage.fixedPartCutShort is set.

// Writes to `out` the 1.10 file that the downgrade makes of `current`, a data file of `kind` in
// the 1.22P layout open for binary reading at its start. `kept`, when not null, is the kept 1.10
// file of that kind (open at its start), from which the fields that the upgrade dropped are
// recovered. `flavour` is the flavour letter that the upgrade of the downgraded configuration
// gives new node records (the first byte of the current configuration's defaultFlavour); it
// matters only to the node file's round trip. Each lost field goes to `lost` as it is found.
// `afterBlock`, when given, is called once each block of about 1 MB has been handed to `out`.
// A configuration whose version is not 1.3 is not downgraded: `read` says why.
DowngradeOutcome downgradeFile(FileKind kind, const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                               std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock = {});

// The flavour letter that `downgradeFile` wants for the node file: that of the current
// configuration open as `currentConfig` (at its start); 0 when it cannot be read.
std::uint8_t flavourOfCurrentConfig(const InputFile& currentConfig);

}  // namespace zumgrade
