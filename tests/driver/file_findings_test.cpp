// The check reads an old area or node file once, with the conversion's reader, and takes its
// findings from that read: they must be exactly what walking the file record by record finds.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/address_text.h"
#include "driver/file_findings.h"
#include "platform/data_file.h"
#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

std::string findingText(const Finding& f)
{
    return f.record + " " + std::to_string(f.number) + " @" + std::to_string(f.offset) + " [" + f.tag + "] " +
           (f.address ? formatAddress(*f.address, 1) : "-") + " " + f.reason + "\n";
}

std::string listingText(const char* name, const Listing& listing)
{
    std::string text = std::string(name) + " " + std::to_string(listing.total) + "\n";
    for (const Finding& f : listing.listed) {
        text += "  " + findingText(f);
    }
    return text;
}

// Everything the report shows of the findings, one line per item.
std::string findingsText(const FileFindings& found)
{
    std::string text = "walked " + std::to_string(found.walked) + ", records " + std::to_string(found.records) +
                       ", entries " + std::to_string(found.listEntries) + ", trailing " +
                       std::to_string(found.trailingBytes) + "\n";
    text += listingText("repeated records", found.repeatedRecords);
    text += listingText("repeated entries", found.repeatedEntries);
    for (const Finding& f : found.damage) {
        text += "damage " + findingText(f);
    }
    return text;
}

FileFindings walked(const std::string& name, FileKind kind)
{
    const InputFile in = openForReading(name);
    EXPECT_TRUE(in);
    return findInFile(in, {kind, Layout::old110});
}

FileFindings readOnce(const std::string& name, FileKind kind)
{
    const InputFile in = openForReading(name);
    EXPECT_TRUE(in);
    FileFindings findings;
    if (kind == FileKind::areas) {
        (void)readOldAreasFinding(in.get(), in.size(), findings);
    } else {
        (void)readOldNodesFinding(in.get(), in.size(), findings);
    }
    EXPECT_TRUE(in.readOutcome());
    return findings;
}

// A data set with more than 20 repeats of each kind: repeated areas with repeated links of their
// own (which the walk counts too), nodes repeated, in and out of order.
sample::OldDataSet manyRepeats()
{
    sample::OldDataSet set = sample::makeSampleDataSet({11, 30, 60, 5});
    for (std::size_t i = 0; i < 25; ++i) {
        sample::OldArea again = set.areas[i];
        again.links.push_back(again.links.front());
        set.areas.push_back(again);
        set.nodes.push_back(set.nodes[i]);
    }
    set.areas[3].links.push_back(set.areas[3].links.front());
    return set;
}

TEST(FileFindings, TheReadersFindingsAreTheWalks)
{
    const sample::OldDataSet set = manyRepeats();
    const Bytes areas = sample::oldAreaFile(set.areas);
    const Bytes nodes = sample::oldNodeFile(set.nodes);
    const Bytes newNode(nodes.begin(), nodes.begin() + 98);  // a record whose address has come
    const Bytes oneArea = sample::oldAreaFile({set.areas.front()});
    Bytes freshNode = newNode;
    freshNode[0] ^= 0x55;  // an address that has not come
    struct Case {
        const char* what;
        Bytes areaTail;
        Bytes nodeTail;
    };
    const std::vector<Case> cases{
        {"whole files", {}, {}},
        {"too few bytes for a tag or an address", Bytes(20, 'X'), Bytes(19, 7)},
        {"records cut short, their keys repeats", Bytes(oneArea.begin(), oneArea.begin() + 100),
         Bytes(newNode.begin(), newNode.begin() + 50)},
        {"records cut short, their keys new", Bytes(21, 'Q'), Bytes(freshNode.begin(), freshNode.begin() + 20)},
        // A list that ends where its next marker would stand, and one that ends inside an entry.
        {"a list cut short before its marker", Bytes(oneArea.begin(), oneArea.end() - 1), Bytes(97, 1)},
        {"a list cut short inside an entry", Bytes(oneArea.begin(), oneArea.begin() + 396 + 21 + 7), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        Bytes areaFile = areas;
        areaFile.insert(areaFile.end(), c.areaTail.begin(), c.areaTail.end());
        Bytes nodeFile = nodes;
        nodeFile.insert(nodeFile.end(), c.nodeTail.begin(), c.nodeTail.end());
        writeFileBytes("ZUMEK.ARE", areaFile);
        writeFileBytes("ZUMEK.NOD", nodeFile);
        for (const auto& [name, kind] : {std::pair{"ZUMEK.ARE", FileKind::areas}, std::pair{"ZUMEK.NOD", FileKind::nodes}}) {
            SCOPED_TRACE(name);
            const FileFindings byWalk = walked(name, kind);
            EXPECT_EQ(findingsText(readOnce(name, kind)), findingsText(byWalk));
            // More repeats than are listed, so that the totals and the first ones listed are compared.
            EXPECT_GT(byWalk.repeatedRecords.total, Listing::mostListed);
            EXPECT_GT(kind == FileKind::areas ? byWalk.repeatedEntries.total : Listing::mostListed + 1, Listing::mostListed);
            EXPECT_EQ(byWalk.damage.empty(), (kind == FileKind::areas ? c.areaTail : c.nodeTail).empty());
        }
    }
}

}  // namespace
}  // namespace zumgrade
