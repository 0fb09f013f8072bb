// The old (1.10) node database and its conversion into a node list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "nodes/node_list.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "platform/data_file.h"
#include "platform/input_damage.h"

namespace zumgrade {

// The old node database, where the run has moved it aside (found whatever the case of its name).
inline constexpr std::string_view oldNodeDatabaseName = "zumek.n11";

// Reads one old record from `file` into `record`, which holds the defaults of a new record.
// Returns 0, leaving the record alone, when the 20 address bytes cannot be read whole. Otherwise
// returns 1 with the old fields moved to their new places: of a record cut short after its
// address, the bytes that the file still holds are taken and the rest keep their defaults, and a
// missing letterFlag counts as not zero.
int readOldNodeRecord(std::FILE* file, NodeRecord& record);

// Converts every old record of the old node database into a node list. Of several records with
// the same address the first in the file stays. Empty when the file cannot be opened.
// The file is read in bounded chunks, and a record whose address came before is dropped as it is
// read, so memory follows the records kept, not the file's size. New records take the flavour
// letter of the global configuration.
NodeList loadOldNodeDatabase();

// As above, and tells in `report` what became of the reading: a failure to open or to read the
// file (an I/O error, not its end), or too little memory, gives an empty list and the reason; on
// success `report.source` tells the mode, owner and group of the file that was read, and
// `report.damage` a last record cut short or bytes at the end too few for an address.
NodeList loadOldNodeDatabase(ReadReport& report);
// The same with the flavour letter of the new records given.
NodeList loadOldNodeDatabase(ReadReport& report, std::uint8_t flavour);

// The same from an old node file open for binary reading, from where it stands to its end; the
// caller closes it and looks at the stream's error state.
NodeList loadOldNodeDatabase(std::FILE* file);
NodeList loadOldNodeDatabase(std::FILE* file, std::uint8_t flavour);

// The conversion in steps, for writing the new records straight to a file without a node list:
// the old records kept (the first of each address, as the file holds them), put into address
// order, then converted a block at a time as they are written.
struct OldNodeSet {
    using OldBytes = std::array<std::uint8_t, sizeof(OldNodeRecord)>;
    struct Place {
        std::uint64_t key;      // addressOrderKey of the record's address
        std::size_t position;   // into `old`
    };
    std::vector<OldBytes> old;  // in file order
    std::vector<Place> places;  // one per kept record; in address order once sorted
    std::size_t lastHeld = sizeof(OldNodeRecord);  // of the last kept record, which alone may be cut short
    std::uint64_t wholeRecords = 0;  // in the file, repeats included
    InputDamage damage;
    DamagePlace damagePlace;  // where `damage` lies, when there is any
};

// Told of each whole record that the reader drops because its address came before: the record's
// number in the file (from 1) and its address.
using RepeatedNodeSeen = std::function<void(std::uint64_t number, const NetAddress& address)>;

// Reads the kept records of an old node file open for binary reading, from where it stands to its
// end. `fileSize` (0 when unknown) makes room up front. `repeated`, when given, is told of every
// repeat dropped, for a report of the file as it stands. May throw std::bad_alloc; the caller looks
// at the stream's error state.
OldNodeSet readOldNodeSet(std::FILE* in, std::uint64_t fileSize, const RepeatedNodeSeen& repeated = {});
// The same from "zumek.n11", with what became of the reading in `report` as loadOldNodeDatabase
// tells it; empty on any failure.
OldNodeSet readOldNodeSet(ReadReport& report);

// Puts the kept records into address order; linear for records that came in order.
void sortOldNodeSet(OldNodeSet& kept);

// Writes the sorted kept records, converted, to `out` as node database records: exactly the bytes
// that writing loadOldNodeDatabase's list with writeNodeDatabase gives. The records are converted a
// block of about 1 MB at a time; `afterBlock`, when given, is called once each block has been
// handed to the stream. False at the first failed write.
bool writeConvertedNodes(const OldNodeSet& kept, std::uint8_t flavour, std::FILE* out,
                         const std::function<void()>& afterBlock = {});

// The sorted kept records converted into a node list.
NodeList nodeListOf(const OldNodeSet& kept, std::uint8_t flavour);

}  // namespace zumgrade
