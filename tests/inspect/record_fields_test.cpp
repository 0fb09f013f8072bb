// The field lists of the record definitions: every byte of each image belongs to exactly one
// field, the fields come in file order, and the named texts inside blocks lie inside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areas/area_record.h"
#include "areas/old_area_record.h"
#include "config/config_record.h"
#include "config/old_config_record.h"
#include "nodes/node_record.h"
#include "nodes/old_node_record.h"

namespace zumgrade {
namespace {

struct Span {
    std::string name;
    std::size_t offset;
    std::size_t size;
    bool inside;
};

// Collects where each field lies, by the address of the member the definition hands over.
struct SpanCollector {
    const std::uint8_t* base;
    std::size_t baseOffset;
    std::vector<Span>* spans;

    std::size_t offsetOf(const void* field) const
    {
        return baseOffset + static_cast<std::size_t>(static_cast<const std::uint8_t*>(field) - base);
    }

    void operator()(std::string_view name, FieldKind, const TextInside& text) const
    {
        spans->push_back({std::string(name), offsetOf(text.bytes.data()), text.bytes.size(), true});
    }

    template <typename Record, std::size_t N>
    void operator()(std::string_view name, FieldKind kind, const Record (&records)[N]) const
    {
        if constexpr (requires { records[0].bytes; }) {  // an array of little-endian numbers
            spans->push_back({std::string(name), offsetOf(records), sizeof records, false});
        } else {
            ASSERT_EQ(kind, FieldKind::records);
            for (const Record& record : records) {
                forEachField(record, SpanCollector{reinterpret_cast<const std::uint8_t*>(&record), offsetOf(&record), spans});
            }
        }
    }

    template <typename Field>
    void operator()(std::string_view name, FieldKind, const Field& field) const
    {
        spans->push_back({std::string(name), offsetOf(&field), sizeof field, false});
    }
};

template <typename Image>
void expectFieldsTileTheImage(const char* imageName)
{
    SCOPED_TRACE(imageName);
    static const Image image{};
    std::vector<Span> spans;
    forEachField(image, SpanCollector{reinterpret_cast<const std::uint8_t*>(&image), 0, &spans});
    std::size_t next = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& span = spans[i];
        if (span.inside) {
            // A named text inside the field that follows it.
            ASSERT_LT(i + 1, spans.size()) << span.name;
            EXPECT_GE(span.offset, spans[i + 1].offset) << span.name;
            EXPECT_LE(span.offset + span.size, spans[i + 1].offset + spans[i + 1].size) << span.name;
            continue;
        }
        EXPECT_EQ(span.offset, next) << span.name;
        next = span.offset + span.size;
    }
    EXPECT_EQ(next, sizeof(Image));
}

TEST(RecordFields, EveryImageIsCoveredByItsFieldsInFileOrder)
{
    expectFieldsTileTheImage<ConfigImage>("ConfigImage");
    expectFieldsTileTheImage<ConfigItemImage>("ConfigItemImage");
    expectFieldsTileTheImage<OldConfigImage>("OldConfigImage");
    expectFieldsTileTheImage<OldConfigItem>("OldConfigItem");
    expectFieldsTileTheImage<AreaImage>("AreaImage");
    expectFieldsTileTheImage<OldAreaImage>("OldAreaImage");
    expectFieldsTileTheImage<NodeRecord>("NodeRecord");
    expectFieldsTileTheImage<OldNodeRecord>("OldNodeRecord");
}

}  // namespace
}  // namespace zumgrade
