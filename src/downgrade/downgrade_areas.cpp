// The area file: each current area in file order goes back to its old record and its list, which
// are written out; the record is converted again, and its list kept by the conversion's rule, to
// find what it would lose.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "areas/old_area_record.h"
#include "areas/stored_list.h"
#include "downgrade/block_output.h"
#include "downgrade/downgrade_kinds.h"
#include "downgrade/field_losses.h"
#include "downgrade/kept_fields.h"
#include "downgrade/value_text.h"
#include "platform/first_of_each_key.h"
#include "platform/stream_window.h"

namespace zumgrade {
namespace {

class AreaDowngrade {
public:
    AreaDowngrade(KeptAreaFields kept, std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock,
                  std::size_t most)
        : kept_(std::move(kept)), output_(out, afterBlock), lost_(lost), tags_(std::min(most, std::size_t{1} << 20))
    {
        try {
            tagsWritten_.reserve(most);
        } catch (const std::bad_alloc&) {
        }
    }

    // One current area: its image (link slots cleared here) and the addresses of its list as
    // stored, `count` of them at `addresses`, 20 bytes each.
    void take(AreaImage& image, const std::uint8_t* addresses, std::size_t count, DowngradeOutcome& outcome)
    {
        image.links = {};
        image.next = {};
        image.previous = {};
        const AreaTagKey key = areaTagKey(image);
        if (!tags_.isFirst(key, tagsWritten_.size(), [&](std::size_t i) { return tagsWritten_[i]; })) {
            lose(outcome, image, "record", quotedText(image.tag));
            return;
        }
        tagsWritten_.push_back(key);

        const OldAreaImage old = downgradeAreaRecord(image, kept_.find(key));
        output_.append(&old, sizeof old);
        // The list as the conversion will keep it: in ascending order, the first of each address.
        keptLinkPlaces(addresses, count, places_);
        for (const LinkPlace& place : places_) {
            output_.append(1);
            output_.append(addresses + place.position * sizeof(NetAddress), sizeof(NetAddress));
        }
        output_.append(0);
        ++outcome.records;

        // The round trip of the record: the old record converted as the run converts it.
        AreaImage upgraded{};
        convertOldAreaRecord(std::span(reinterpret_cast<const std::uint8_t*>(&old), sizeof old), upgraded);
        if (imagesDiffer(image, upgraded)) {
            forEachLostField(image, upgraded, [&](const std::string& field, const std::string& value) {
                lose(outcome, image, field, value);
            });
        }
        // The addresses that do not come back: those the conversion drops as repeats.
        if (places_.size() != count) {
            loseDroppedLinks(image, addresses, count, outcome);
        }
    }

    bool ok() const { return output_.ok(); }
    bool finish() { return output_.finish(); }

private:
    void loseDroppedLinks(const AreaImage& image, const std::uint8_t* addresses, std::size_t count,
                          DowngradeOutcome& outcome)
    {
        comesBack_.assign(count, false);
        for (const LinkPlace& place : places_) {
            comesBack_[place.position] = true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!comesBack_[i]) {
                NetAddress address;
                std::memcpy(&address, addresses + i * sizeof(NetAddress), sizeof address);
                lose(outcome, image, "links", addressText(address));
            }
        }
    }

    void lose(DowngradeOutcome& outcome, const AreaImage& image, const std::string& field, const std::string& value)
    {
        ++outcome.losses;
        if (lost_) {
            lost_(FieldLoss{FileKind::areas, escapedText(image.tag), field, value});
        }
    }

    KeptAreaFields kept_;
    BlockOutput output_;
    const LossSink& lost_;
    FirstOfEachTag tags_;
    std::vector<AreaTagKey> tagsWritten_;  // of every area written, in file order
    std::vector<LinkPlace> places_;        // of the list at hand
    std::vector<bool> comesBack_;          // of the list at hand, by place
};

}  // namespace

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock)
{
    return outcomeOf([&](DowngradeOutcome& outcome) {
        KeptAreaFields keptFields = readKeptFile(kept, readKeptAreaFields, outcome);
        if (!outcome.read) {
            return;
        }
        AreaDowngrade downgrade(std::move(keptFields), out, lost, afterBlock,
                                static_cast<std::size_t>(current.size() / (sizeof(AreaImage) + 1) + 1));
        StreamWindow window(current);
        std::vector<std::uint8_t> addresses;  // of the list at hand, 20 bytes each
        for (;;) {
            // As the current reader reads the file: a trailing piece shorter than a record is
            // dropped, a last list cut short keeps its whole entries and its area.
            const std::size_t held = window.want(sizeof(AreaImage));
            if (held < sizeof(AreaImage)) {
                outcome.damage.trailingBytes = held;
                break;
            }
            AreaImage image;
            std::memcpy(static_cast<void*>(&image), window.data(), sizeof image);
            window.skip(sizeof image);
            addresses.clear();
            const bool listWhole = takeStoredList(window, [&](const std::uint8_t* entries, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint8_t* address = entries + i * storedEntryBytes + 1;
                    addresses.insert(addresses.end(), address, address + sizeof(NetAddress));
                }
            });
            outcome.damage.listCutShort = outcome.damage.listCutShort || !listWhole;
            downgrade.take(image, addresses.data(), addresses.size() / sizeof(NetAddress), outcome);
            if (!downgrade.ok()) {
                return;
            }
        }
        finishDowngrade(current, downgrade, outcome);
    });
}

}  // namespace zumgrade
