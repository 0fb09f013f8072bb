#include "downgrade/kept_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "address/net_address.h"
#include "areas/stored_list.h"
#include "platform/large_pages.h"
#include "platform/stream_window.h"

namespace zumgrade {
namespace {

// Room for the entries of as many records as the file can hold; where even that cannot be had,
// the vector grows as they come.
template <typename Entries>
void reserveFor(Entries& entries, std::size_t most)
{
    try {
        entries.reserve(most);
        preferLargePages(entries.data(), most * sizeof(entries[0]));
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

KeptNodeFields readKeptNodeFields(const InputFile& in, WorkerTeam* team)
{
    std::vector<KeptNodeFields::Entry> entries;
    reserveFor(entries, static_cast<std::size_t>(in.size() / sizeof(OldNodeRecord) + 1));
    constexpr std::size_t recordsPerRead = 16384;
    constexpr std::size_t readBytes = recordsPerRead * sizeof(OldNodeRecord);
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(readBytes);
    for (;;) {
        const std::size_t got = in.readStraight(chunk.get(), readBytes);
        // A last record cut short counts where its address is whole, with zeros for what it lacks.
        for (std::size_t offset = 0; offset + sizeof(NetAddress) <= got; offset += sizeof(OldNodeRecord)) {
            OldNodeRecord old;
            const std::size_t held = std::min(sizeof old, got - offset);
            if (held < sizeof old) {
                std::memset(static_cast<void*>(&old), 0, sizeof old);
            }
            std::memcpy(static_cast<void*>(&old), chunk.get() + offset, held);
            entries.push_back({addressOrderKey(old.address), droppedFields(old)});
        }
        if (got < readBytes) {
            return KeptNodeFields(std::move(entries), team);
        }
    }
}

KeptAreaFields readKeptAreaFields(const InputFile& in)
{
    std::vector<KeptAreaFields::Entry> entries;
    const auto most = static_cast<std::size_t>(in.size() / (sizeof(OldAreaImage) + 1) + 1);
    reserveFor(entries, most);
    StreamWindow window(in);
    constexpr std::size_t tagBytes = sizeof(OldAreaImage::tag);
    constexpr std::size_t droppedAt = offsetof(OldAreaImage, oldValues);
    for (;;) {
        const std::size_t held = window.want(sizeof(OldAreaImage));
        if (held < tagBytes) {
            return KeptAreaFields(std::move(entries));
        }
        OldAreaDropped dropped{};
        if (held > droppedAt) {
            std::copy(window.data() + droppedAt, window.data() + held, dropped.begin());
        }
        entries.push_back({areaTagKey(std::span(window.data(), tagBytes)), dropped});
        window.skip(held);
        if (held < sizeof(OldAreaImage)) {
            return KeptAreaFields(std::move(entries));  // the file ends inside it: no list follows
        }
        (void)takeStoredList(window, [](const std::uint8_t*, std::size_t) {});
    }
}

}  // namespace zumgrade
