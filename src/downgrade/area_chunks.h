// The current area file read in chunks of about a given size, each ending between two areas, so
// that the areas of a chunk can be worked on in parts at once. The next chunk is read on a thread
// of its own while the caller works on the one at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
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
    ~AreaChunks();  // waits for a read still running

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
    // Reads up to `size` bytes into `into` at `at`, growing it to hold them; true when all came.
    bool readInto(std::vector<std::uint8_t>& into, std::size_t at, std::size_t size);
    // Of the chunk at hand, which ends the file, what follows its last whole area at `whole`: an
    // area whose list is cut short, or a trailing piece.
    void takeLastAreas(std::size_t whole);

    const InputFile& in_;
    std::size_t chunkBytes_;
    std::vector<std::uint8_t> chunk_;  // at hand, `held_` bytes of it read
    std::vector<std::uint8_t> ahead_;  // the next chunk, being read by `reading_`
    std::size_t held_ = 0;
    bool ended_ = false;               // the chunk at hand reaches the end of the file
    bool done_ = false;                // every area has been handed out
    std::future<std::size_t> reading_; // the bytes read into `ahead_` behind what was carried over
    std::size_t carried_ = 0;          // bytes of the chunk before that went to `ahead_`'s start
    std::vector<StoredArea> areas_;
    InputDamage damage_;
    std::span<const std::uint8_t> trailingPiece_;  // in `chunk_`, which stays as it is from then on
};

}  // namespace zumgrade
