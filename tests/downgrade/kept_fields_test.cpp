// The kept 1.10 node file as the downgrade reads it: a large file read in stretches on a team
// gives what one thread reading in order gives, and a failed read anywhere is a failure.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/net_address.h"
#include "downgrade/kept_fields.h"
#include "nodes/old_node_record.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "platform/worker_team.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::ScratchDir;

// `count` old node records with random bytes, their addresses drawn from enough numbers that a few
// in a hundred repeat, and `tail` bytes of one more record behind them.
std::vector<std::uint8_t> randomOldNodeFile(std::size_t count, std::size_t tail, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes((count + 1) * sizeof(OldNodeRecord));
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (std::size_t i = 0; i <= count; ++i) {
        NetAddress address{};
        address.zone = static_cast<std::uint16_t>(1 + random() % 3);
        address.net = static_cast<std::uint16_t>(random() % 3000);
        address.node = static_cast<std::uint16_t>(random() % 300);
        std::memcpy(bytes.data() + i * sizeof(OldNodeRecord), &address, sizeof address);
    }
    bytes.resize(count * sizeof(OldNodeRecord) + tail);
    return bytes;
}

// What the kept fields give for every address of the file, in ascending order of the addresses
// (as a current file in order asks them).
std::vector<std::string> lookUpEvery(KeptNodeFields& kept, const std::vector<std::uint8_t>& file)
{
    std::vector<std::uint64_t> keys;
    for (std::size_t at = 0; at + sizeof(NetAddress) <= file.size(); at += sizeof(OldNodeRecord)) {
        NetAddress address;
        std::memcpy(&address, file.data() + at, sizeof address);
        keys.push_back(addressOrderKey(address));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> found;
    for (const std::uint64_t key : keys) {
        const OldNodeDropped* dropped = kept.find(key);
        found.push_back(dropped == nullptr ? "-"
                                           : std::to_string(dropped->letterFlag) + "/" +
                                                 std::string(dropped->unused.begin(), dropped->unused.end()));
    }
    return found;
}

TEST(KeptNodeFields, ALargeFileReadInStretchesOnATeamGivesWhatOneThreadReadingInOrderGives)
{
    ScratchDir dir;
    WorkerTeam team(3);
    // 17.6 MB and more: read in stretches; with a last record cut short behind its address, inside
    // its address, and none.
    for (const std::size_t tail : {std::size_t{40}, std::size_t{7}, std::size_t{0}}) {
        SCOPED_TRACE(tail);
        const std::vector<std::uint8_t> file = randomOldNodeFile(180'001, tail, static_cast<unsigned>(tail));
        test::writeFileBytes("kept", file);
        KeptNodeFields inOrder = readKeptNodeFields(openFileForReading("kept"), nullptr);
        KeptNodeFields inStretches = readKeptNodeFields(openFileForReading("kept"), &team);
        EXPECT_LT(inOrder.size(), 180'001u);  // the repeats count once
        EXPECT_EQ(inStretches.size(), inOrder.size());
        EXPECT_EQ(lookUpEvery(inStretches, file), lookUpEvery(inOrder, file));
    }
}

TEST(KeptNodeFields, AFailedReadOfALargeFileReadInStretchesIsAFailure)
{
    ScratchDir dir;
    WorkerTeam team(3);
    test::writeFileBytes("kept", randomOldNodeFile(180'001, 0, 5));
    for (const unsigned k : {1u, 3u, 8u, 13u}) {
        SCOPED_TRACE(k);
        fs::resetFaults();
        fs::failCall(fs::Call::read, k, EIO);
        const InputFile in = openFileForReading("kept");
        (void)readKeptNodeFields(in, &team);
        fs::resetFaults();
        EXPECT_EQ(in.readOutcome().errorNumber(), EIO);
    }
}

}  // namespace
}  // namespace zumgrade
