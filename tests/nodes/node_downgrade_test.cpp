// The reverse conversion of a node record: every field back to its old place, the letter flag
// whose letterSet3 is the record's, the dropped fields of a kept record where they fit.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "nodes/node_record.h"
#include "nodes/old_node_record.h"
#include "support/record_bytes.h"

namespace zumgrade::test {
namespace {

Bytes<27> letterText(const std::string& text)
{
    Bytes<27> field{};
    std::copy(text.begin(), text.end(), field.begin());
    return field;
}

// The record the run converts from `old`.
NodeRecord converted(const OldNodeRecord& old)
{
    NodeRecord record = nodeRecordDefaults('H');
    convertOldNodeRecord(imageOf(old), record);
    return record;
}

TEST(NodeDowngrade, TheLetterFlagIsOneWhoseLetterSet3IsTheRecordsTheKeptOneFirst)
{
    enum class Set3 { copy, empty, other, copyWithOtherTail };
    struct Case {
        const char* what;
        std::string letterSet1;
        Set3 letterSet3;
        std::optional<std::uint8_t> keptFlag;
        std::uint8_t flag;
    };
    const std::string noTerminator(27, 'L');
    const Case cases[] = {
        {"a copy, nothing kept", "ABC", Set3::copy, std::nullopt, 1},
        {"a copy, 255 kept", "ABC", Set3::copy, 255, 255},
        {"a copy, 0 kept", "ABC", Set3::copy, 0, 1},
        {"empty, 255 kept", "ABC", Set3::empty, 255, 0},
        {"empty, nothing kept", "ABC", Set3::empty, std::nullopt, 0},
        {"letterSet1 empty, 0 kept: both fit", "", Set3::empty, 0, 0},
        {"letterSet1 empty, 9 kept: both fit", "", Set3::empty, 9, 9},
        {"letterSet1 empty, nothing kept", "", Set3::empty, std::nullopt, 1},
        {"neither fits", "ABC", Set3::other, std::nullopt, 0},
        {"the copy's text with another tail, 255 kept", "ABC", Set3::copyWithOtherTail, 255, 255},
        {"the copy's text with another tail, 0 kept", "ABC", Set3::copyWithOtherTail, 0, 1},
        {"letterSet1 without a terminator", noTerminator, Set3::copy, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldNodeRecord old = patternedRecord<OldNodeRecord>(1);
        old.letterSet1 = letterText(c.letterSet1);
        old.letterFlag[0] = c.letterSet3 == Set3::empty ? 0 : 1;
        NodeRecord record = converted(old);
        if (c.letterSet3 == Set3::other) {
            record.letterSet3 = letterText("XYZ");
        } else if (c.letterSet3 == Set3::copyWithOtherTail) {
            record.letterSet3[20] = '#';
        }
        OldNodeDropped kept;
        if (c.keptFlag) {
            kept.letterFlag = *c.keptFlag;
        }
        const OldNodeRecord back = downgradeNodeRecord(record, nodeRecordDefaults('H'), c.keptFlag ? &kept : nullptr);
        EXPECT_EQ(back.letterFlag[0], c.flag);
        // Where some flag fits, the round trip gives letterSet3 back byte for byte.
        if (c.letterSet3 == Set3::copy || c.letterSet3 == Set3::empty) {
            EXPECT_EQ(converted(back).letterSet3, record.letterSet3);
        }
    }
}

TEST(NodeDowngrade, EveryFieldGoesBackToItsOldPlaceAndTheDroppedOnesComeFromTheKeptRecord)
{
    for (const std::uint8_t flag : {0, 1, 200}) {
        SCOPED_TRACE(flag);
        OldNodeRecord old = patternedRecord<OldNodeRecord>(40);
        old.letterSet1[5] = 0;
        old.letterFlag[0] = flag;
        NodeRecord record = converted(old);
        const OldNodeDropped kept = droppedFields(old);
        EXPECT_EQ(imageOf(downgradeNodeRecord(record, nodeRecordDefaults('H'), &kept)), imageOf(old));

        // Without the kept record: the same but for the last four bytes, zero, and a flag of 1.
        OldNodeRecord expected = old;
        expected.unused1 = 0;
        expected.unused2 = 0;
        expected.letterFlag[0] = flag == 0 ? 0 : 1;
        // The new fields have no old place: they change nothing.
        record.text128.fill(7);
        record.text30.fill(8);
        EXPECT_EQ(imageOf(downgradeNodeRecord(record, nodeRecordDefaults('H'), nullptr)), imageOf(expected));
    }
}

}  // namespace
}  // namespace zumgrade::test
