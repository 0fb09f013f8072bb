// An area file read in chunks of about a given size, each ending between two areas, so that the
// areas of a chunk can be worked on in parts at once. The chunks are read straight into one
// buffer, which the caller's work finds in its cache (a read ahead on a second thread was slower).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/data_file.h"
#include "platform/input_damage.h"

namespace zumgrade {

// An area in a chunk: its record at `at`, followed by `entries` whole entries of its list.
struct StoredArea {
    std::size_t at;
    std::size_t entries;
};

// Appends to `areas` the areas that stand whole in `bytes` from its start, each a record and its
// list up to its end marker, and returns the offset behind the last of them.
std::size_t scanWholeAreas(std::span<const std::uint8_t> bytes, std::vector<StoredArea>& areas);

class AreaChunks {
public:
    // Reads `in` from where it stands, in reads of `chunkBytes`.
    AreaChunks(const InputFile& in, std::size_t chunkBytes);
    AreaChunks(const AreaChunks&) = delete;
    AreaChunks& operator=(const AreaChunks&) = delete;

    // Brings in the next chunk; false when the file holds no more areas. The areas are read as
    // the current reader reads them: a trailing piece shorter than a record is dropped, and a
    // last list cut short keeps its whole entries and its area (see damage()). A failed read
    // ends the file (the file's readOutcome() tells it).
    bool next();

    // The chunk at hand: its bytes, and its areas in file order.
    const std::uint8_t* bytes() const { return chunk_.data(); }
    std::span<const StoredArea> areas() const { return areas_; }

    // What the end of the file cut short or held behind the last area, once next() is false.
    const InputDamage& damage() const { return damage_; }
    // The trailing piece itself (damage().trailingBytes of them), once next() is false.
    std::span<const std::uint8_t> trailingPiece() const { return trailingPiece_; }

private:
    // Reads up to `size` more bytes behind those held, growing the chunk to hold them; true when
    // all came.
    bool readMore(std::size_t size);
    // Of the chunk at hand, which ends the file, what follows its last whole area: an area whose
    // list is cut short, or a trailing piece.
    void takeLastAreas();

    const InputFile& in_;
    std::size_t chunkBytes_;
    std::vector<std::uint8_t> chunk_;  // `held_` bytes of it read
    std::size_t held_ = 0;
    std::size_t handedOut_ = 0;        // the bytes of the whole areas handed out
    bool ended_ = false;               // the file has been read to its end
    std::vector<StoredArea> areas_;
    InputDamage damage_;
    std::span<const std::uint8_t> trailingPiece_;  // in `chunk_`, which stays as it is from then on
};

}  // namespace zumgrade
