/*
 * Turns the bytes of a data file into a sequence of calls on a DumpSink. walkFile picks a walker
 * by kind and instantiates it with the record image of the layout. The walker reads an image,
 * opens a record in the sink, lets emitFields send the fields and, for areas and configurations,
 * has walkList send the address list that follows. One Reader is shared along the whole path: its
 * offset places records and damage, and its failure flag is what walkFile consults last, because
 * the walkers do not return a read error themselves. The first damage found ends the walk.
 */
#include "format/file_walker.h"

#include <string>

#include "areas/area_record.h"
#include "areas/old_area_record.h"
#include "config/config_record.h"
#include "config/old_config_record.h"
#include "format/field_emitter.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"

namespace zumgrade {

namespace {

// For example, cutShort("item", 10, 40) gives "item cut short: 10 of 40 bytes".
std::string cutShort(std::string_view what, std::uint64_t held, std::size_t size)
{
    return std::string(what) + " cut short: " + std::to_string(held) + " of " + std::to_string(size) + " bytes";
}

// Reads one stretch of the file and keeps count of the offset; remembers that a read failed.
class Reader {
public:
    // The stream is borrowed and never closed here. Offsets count from where it stands now, so
    // they are file offsets just when it stands at its start.
    explicit Reader(std::FILE* in) : in_(in) {}

    // A count below `size` means the end of the file or an error; failed() tells which.
    std::size_t read(void* into, std::size_t size)
    {
        const std::size_t got = std::fread(into, 1, size, in_);
        offset_ += got;
        noteError();
        return got;
    }

    // Gives 0 to 255, or EOF for both the end and an error. EOF does not move the offset.
    int readByte()
    {
        const int c = std::fgetc(in_);
        if (c != EOF) {
            ++offset_;
        }
        noteError();
        return c;
    }

    // Reads to the end, counting the bytes.
    std::uint64_t skipRest()
    {
        char block[1 << 14];
        std::uint64_t count = 0;
        // A short block does not end the loop; the next read, which gives 0, does.
        for (std::size_t got; (got = read(block, sizeof block)) > 0;) {
            count += got;
        }
        return count;
    }

    std::uint64_t offset() const { return offset_; }
    bool failed() const { return failed_; }

private:
    // Once set, the flag stays set for the life of the Reader.
    void noteError() { failed_ = failed_ || std::ferror(in_) != 0; }

    std::FILE* in_;
    std::uint64_t offset_ = 0;
    bool failed_ = false;
};

// Reads the address list of record `number` of kind `record` in stream form into the sink. False
// when the file cuts it short.
bool walkList(Reader& reader, std::string_view name, int keepSorted, std::string_view record, std::size_t number,
              DumpSink& sink)
{
    sink.beginList(name, keepSorted);
    bool whole = true;
    for (;;) {
        // Taken before the marker is read, so an entry's offset, and that of any damage to it, is
        // the place of its marker byte.
        const std::uint64_t at = reader.offset();
        const int marker = reader.readByte();
        if (marker == EOF) {
            sink.damage({at, record, number, listPieceReason(0), 0});
            whole = false;
            break;
        }
        // A zero marker ends the list. Any other value announces an address and is passed on to
        // the sink with it.
        if (marker == 0) {
            break;
        }
        NetAddress address{};
        const std::size_t held = reader.read(&address, sizeof address);
        if (held < sizeof address) {
            // The marker has been consumed as well, hence the 1 added: a file that ends right
            // behind a marker has held 0 and reports 1 byte.
            sink.damage({at, record, number, listPieceReason(held + 1), held + 1});
            whole = false;
            break;
        }
        sink.listEntry(at, static_cast<std::uint8_t>(marker), address);
    }
    // Also reached after damage, so each beginList has its endList.
    sink.endList();
    return whole;
}

// The end of a file of fixed-size records: a piece that makes no whole record, which would have
// been record `number` of kind `record`.
void reportPiece(std::uint64_t at, std::size_t held, std::size_t size, std::size_t keySize, std::string_view record,
                 std::size_t number, DumpSink& sink)
{
    sink.damage({at, record, number, recordPieceReason(record, held, size, keySize), held});
}

// Reads records, each followed by its own address list, until the file ends at a record boundary.
// An empty file therefore counts as whole. False means that a record or its list was cut short.
template <typename Image>
bool walkAreas(Reader& reader, DumpSink& sink, std::size_t keySize)
{
    for (std::size_t number = 1;; ++number) {
        Image image{};
        const std::uint64_t at = reader.offset();
        const std::size_t held = reader.read(&image, sizeof image);
        // The failure test must precede the size test below, or a read that broke off through an
        // error would be reported as a piece of a record. The true returned for it is overruled by
        // walkFile.
        if (held == 0 || reader.failed()) {
            return true;
        }
        if (held < sizeof image) {
            reportPiece(at, held, sizeof image, keySize, "area", number, sink);
            return false;
        }
        sink.beginRecord({.what = "area", .number = number, .offset = at, .tag = image.tag});
        emitFields(image, sink);
        const bool listWhole = walkList(reader, "links", 1, "area", number, sink);
        // The record is closed before the list's result is acted on, so the sink sees balanced
        // calls even when the file ends inside the list.
        sink.endRecord();
        if (!listWhole) {
            return false;
        }
    }
}

// Works as walkAreas does, but the records follow one another directly, with no list between them.
template <typename Image>
bool walkNodes(Reader& reader, DumpSink& sink, std::size_t keySize)
{
    for (std::size_t number = 1;; ++number) {
        Image image{};
        const std::uint64_t at = reader.offset();
        const std::size_t held = reader.read(&image, sizeof image);
        if (held == 0 || reader.failed()) {
            return true;
        }
        if (held < sizeof image) {
            reportPiece(at, held, sizeof image, keySize, "node", number, sink);
            return false;
        }
        // The address points into `image`, which lives for this turn of the loop. A sink that
        // needs it after endRecord must copy the address, not the pointer.
        sink.beginRecord({.what = "node", .number = number, .offset = at, .address = &image.address});
        emitFields(image, sink);
        sink.endRecord();
    }
}

// Expects one configuration record, its address list, a chain of items and then the end of the
// file. Unlike area and node files, an empty file is damage here, since the one record is
// required.
template <typename Image, typename Item>
WalkResult walkConfig(Reader& reader, DumpSink& sink)
{
    Image image{};
    const std::size_t held = reader.read(&image, sizeof image);
    if (reader.failed()) {
        return WalkResult::whole;  // the caller reports the read error
    }
    if (held < 4) {
        const std::string reason =
            held == 0 ? "empty file: no configuration record" : cutShort("configuration record", held, sizeof image);
        sink.damage({0, "configuration", 1, reason, held});
        return WalkResult::damaged;
    }
    // Version numbers of neither layout are shown as they stand; the record is read in `layout`.
    if (held < sizeof image) {
        sink.damage({0, "configuration", 1, cutShort("configuration record", held, sizeof image), held});
        return WalkResult::damaged;
    }
    sink.beginRecord({.what = "configuration", .number = 1, .offset = 0});
    emitFields(image, sink);
    const bool listWhole = walkList(reader, "addresses", 0, "configuration", 1, sink);
    sink.endRecord();
    if (!listWhole) {
        return WalkResult::damaged;
    }

    for (std::size_t number = 1;; ++number) {
        const std::uint64_t markerAt = reader.offset();
        // Each item stands behind a nonzero marker byte, and a zero byte ends the chain. A file
        // that ends where a marker is due is damaged even if the items before it were complete.
        const int marker = reader.readByte();
        if (marker == EOF) {
            sink.damage({markerAt, "item", number, "item chain cut short: the file ends before its end marker", 0});
            return WalkResult::damaged;
        }
        if (marker == 0) {
            break;
        }
        Item item{};
        const std::uint64_t at = reader.offset();
        const std::size_t itemHeld = reader.read(&item, sizeof item);
        if (itemHeld < sizeof item) {
            sink.damage({at, "item", number, cutShort("item", itemHeld, sizeof item), itemHeld + 1});
            return WalkResult::damaged;
        }
        sink.beginRecord({.what = "item", .number = number, .offset = at});
        emitFields(item, sink);
        sink.endRecord();
    }

    // Must be taken before skipRest, which moves the offset to the end of the file.
    const std::uint64_t endAt = reader.offset();
    const std::uint64_t stray = reader.skipRest();
    if (stray > 0) {
        // Stray bytes belong to no record, so the record name is empty and the number 0.
        sink.damage({endAt, {}, 0, std::to_string(stray) + " bytes behind the end of the item chain", stray});
        return WalkResult::damaged;
    }
    return WalkResult::whole;
}

}  // namespace

// With size 98 and keySize 8, a piece of 50 bytes gives "node record cut short: 50 of 98 bytes"
// and one of 5 gives "5 bytes at the end make no whole node record". When keySize equals size, the
// second wording is used whatever the length.
std::string recordPieceReason(std::string_view record, std::uint64_t held, std::size_t size, std::size_t keySize)
{
    const std::string what = std::string(record) + " record";
    return held >= keySize && keySize < size ? cutShort(what, held, size)
                                             : std::to_string(held) + " bytes at the end make no whole " + what;
}

// `held` includes the marker byte, so 1 means a marker with no address behind it, and the full
// length is one more than the address.
std::string listPieceReason(std::uint64_t held)
{
    return held == 0 ? "list cut short: the file ends before its end marker"
                     : cutShort("list entry", held, 1 + sizeof(NetAddress)) + ", the list has no end marker";
}

std::string versionMismatch(Layout layout, int major, int minor)
{
    // The major number is ignored for the old layout: 7.2 fits it, while the other layout takes
    // 1.3 and nothing else. An empty result means that the numbers fit.
    const bool fits = layout == Layout::old110 ? minor == 2 : major == 1 && minor == 3;
    if (fits) {
        return {};
    }
    return "configuration version " + std::to_string(major) + "." + std::to_string(minor) + " does not fit the " +
           std::string(layoutName(layout)) + " layout, which is " +
           (layout == Layout::old110 ? "version 1.2 (minor number 2)" : "version 1.3");
}

std::string readErrorText(const Outcome& read)
{
    return "read error: " + read.reason();
}

WalkResult walkFile(std::FILE* in, FileType type, DumpSink& sink)
{
    Reader reader(in);
    WalkResult result = WalkResult::whole;
    const bool old = type.layout == Layout::old110;
    switch (type.kind) {
    case FileKind::config:
        result = old ? walkConfig<OldConfigImage, OldConfigItem>(reader, sink)
                     : walkConfig<ConfigImage, ConfigItemImage>(reader, sink);
        break;
    case FileKind::areas: {
        // The old loader keeps a record whose tag is whole; the current reader only whole records.
        const bool whole = old ? walkAreas<OldAreaImage>(reader, sink, sizeof(OldAreaImage::tag))
                               : walkAreas<AreaImage>(reader, sink, sizeof(AreaImage));
        result = whole ? WalkResult::whole : WalkResult::damaged;
        break;
    }
    case FileKind::nodes: {
        const bool whole = old ? walkNodes<OldNodeRecord>(reader, sink, sizeof(NetAddress))
                               : walkNodes<NodeRecord>(reader, sink, sizeof(NodeRecord));
        result = whole ? WalkResult::whole : WalkResult::damaged;
        break;
    }
    }
    // Checked after the walk because a failed read may have come back as whole or as damaged. It
    // overrides both, and the sink then gets no endFile; a damaged file still gets one.
    if (reader.failed()) {
        return WalkResult::failed;
    }
    if (result != WalkResult::failed) {
        sink.endFile();
    }
    return result;
}

}  // namespace zumgrade
