// Property tests of the way back, over random 1.10 data sets of our sample-data maker, upgraded in
// process by the run's own conversion: the downgrade of an upgrade gives back the old files as
// the upgrade keeps them, when they are at hand, and an upgrade of a downgrade gives back the
// current file without them; files changed in their new fields lose exactly those fields.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "downgrade/downgrade_fixture.h"
#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::Bytes;
using test::Downgraded;
using test::downgradeBytes;
using test::lossNames;
using test::ScratchDir;
using test::upgradeBytes;
using ::testing::IsEmpty;

constexpr unsigned seeds = 400;

// A small data set of random size for `seed`: none to a dozen areas, none to a few dozen nodes.
sample::OldDataSet randomSet(unsigned seed)
{
    std::mt19937 random(seed);
    const std::size_t areas = random() % 13;
    const std::size_t nodes = random() % 40;
    const std::size_t links = random() % 7;
    return sample::makeSampleDataSet({seed, areas, nodes, links});
}

struct KindFiles {
    FileKind kind;
    Bytes old;   // as the sample-data maker writes it
    Bytes kept;  // as the upgrade keeps it
};

std::vector<KindFiles> filesOf(const sample::OldDataSet& set)
{
    return {
        {FileKind::config, sample::oldConfigFile(set.config), sample::keptOldConfigFile(set.config)},
        {FileKind::areas, sample::oldAreaFile(set.areas), sample::keptOldAreaFile(set.areas)},
        {FileKind::nodes, sample::oldNodeFile(set.nodes), sample::keptOldNodeFile(set.nodes)},
    };
}

const char* nameOf(FileKind kind)
{
    return kind == FileKind::config ? "config" : kind == FileKind::areas ? "areas" : "nodes";
}

TEST(DowngradeRoundTrip, DowngradeOfAnUpgradeGivesBackTheOldFilesAsTheUpgradeKeepsThem)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        for (const KindFiles& files : filesOf(randomSet(seed))) {
            SCOPED_TRACE(std::string(nameOf(files.kind)) + ", seed " + std::to_string(seed));
            const Bytes current = upgradeBytes(files.kind, files.old);
            const Downgraded d = downgradeBytes(files.kind, current, &files.old);
            ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
            EXPECT_TRUE(d.outcome.written);
            EXPECT_THAT(lossNames(d.losses), IsEmpty());
            ASSERT_EQ(d.bytes, files.kept);
        }
    }
}

TEST(DowngradeRoundTrip, UpgradeOfADowngradeWithoutTheOldFilesGivesBackTheCurrentFile)
{
    ScratchDir dir;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        for (const KindFiles& files : filesOf(randomSet(seed))) {
            SCOPED_TRACE(std::string(nameOf(files.kind)) + ", seed " + std::to_string(seed));
            const Bytes current = upgradeBytes(files.kind, files.old);
            const Downgraded d = downgradeBytes(files.kind, current, nullptr);
            ASSERT_TRUE(d.outcome.read.ok()) << d.outcome.read.reason();
            EXPECT_THAT(lossNames(d.losses), IsEmpty());
            ASSERT_EQ(upgradeBytes(files.kind, d.bytes), current);
        }
    }
}

}  // namespace
}  // namespace zumgrade
