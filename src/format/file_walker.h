// Walks a data file from its first byte to its last, record by record, and tells a DumpSink what
// it finds, damage included, at the place where it occurs. Memory stays that of one record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "format/dump_sink.h"
#include "format/file_type.h"
#include "platform/outcome.h"

namespace zumgrade {

enum class WalkResult {
    whole,    // every byte belonged to a record, an entry or an end marker
    damaged,  // shown, with damage
    failed,   // not shown: a read failed, whose reason the one who opened the file has
};

// Walks `in`, open for binary reading at its start, as a file of `type`.
WalkResult walkFile(std::FILE* in, FileType type, DumpSink& sink);

// A read that failed, as a walk's reason: "read error: " and the system's reason.
std::string readErrorText(const Outcome& read);

// Why a piece of `held` bytes at the end of a file of `size`-byte records of kind `record` ("node")
// is damage: a piece that holds the record's key (its first `keySize` bytes) whole is a record cut
// short, which the conversion of an old file keeps; a shorter one is bytes that make no record.
std::string recordPieceReason(std::string_view record, std::uint64_t held, std::size_t size, std::size_t keySize);

// Why a list that the file ends in is damage: it ends `held` bytes into an entry (marker and
// address), or, for 0, where the list's next marker would stand.
std::string listPieceReason(std::uint64_t held);

// A configuration's version numbers agree with the layout: 1.10 files carry minor number 2 (the
// conversion checks no more), 1.22P files carry 1.3. Otherwise an explanation. The walk shows a
// configuration of any version; the conversion readers refuse the others.
std::string versionMismatch(Layout layout, int major, int minor);

}  // namespace zumgrade
