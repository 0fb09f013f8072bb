// An address list in stream form read from a window on an area file, many entries at a time, as
// both layouts of the area file store it behind each record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "address/net_address.h"
#include "platform/stream_window.h"

namespace zumgrade {

// An entry of the stream form: a marker byte (0 ends the list) and the address.
inline constexpr std::size_t storedEntryBytes = 1 + sizeof(NetAddress);

// Reads the list at the window's position up to its end marker, which is skipped, and hands the
// whole entries to `take(entries, count)`, `count` entries of storedEntryBytes each at `entries`,
// many at a time. Returns false when the stream ends inside the list: an entry that it cuts off
// is dropped.
template <typename Take>
bool takeStoredList(StreamWindow& window, Take&& take)
{
    // The most bytes looked at in one step: a whole number of entries, less than the window holds.
    constexpr std::size_t viewBytes = 4096 * storedEntryBytes;
    for (;;) {
        const std::size_t got = window.want(viewBytes);
        const std::uint8_t* entries = window.data();
        std::size_t whole = 0;  // the bytes of the whole entries in view, up to the marker
        while (whole + storedEntryBytes <= got && entries[whole] != 0) {
            whole += storedEntryBytes;
        }
        take(entries, whole / storedEntryBytes);
        if (whole < got && entries[whole] == 0) {
            window.skip(whole + 1);  // the list's end marker
            return true;
        }
        window.skip(whole);
        if (got < viewBytes) {
            window.skip(got - whole);  // the stream ends in the list, perhaps inside an entry
            return false;
        }
    }
}

}  // namespace zumgrade
