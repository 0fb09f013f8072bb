/*
 * Runs file searches in the DOS manner over a small directory that is built anew for each test.
 * findFirstFile starts a search and gives its first match, and findNextFile goes on from the same
 * FileFindRecord, which carries the search between the calls. A nonzero code ends it: 2 when
 * nothing matches, 3 when the directory or drive does not exist, 18 when the matches run out. Such
 * an end also closes the search, so findClose is needed only for one that is left early. Host
 * directories list their entries in no fixed order, so names are sorted before they are compared.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "drive_guard.h"
#include "support/scratch_dir.h"
#include "util/file_search.h"
#include "util/join_path.h"

namespace zumgrade {
namespace {

using Names = std::vector<std::string>;

// Sets the time of last write of `name` to a local date and time.
void setLastWrite(const std::string& name, int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // struct tm counts years from 1900 and months from 0: June 2021 is 121 and 5.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether summer time holds; a fixed 0 would shift a June time by an hour
    // in zones that have it.
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// A directory with normal, read-only, hidden and system entries and a subdirectory.
class FileSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.dat", "a1.txt", "ab.txt", "README", "locked.txt", ".hidden.txt"}) {
            test::writeFileBytes(name, std::vector<std::uint8_t>(10, 'x'));
        }
        // Without the owner's write permission the file counts as read-only, 0x01.
        std::filesystem::permissions("locked.txt", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        // A FIFO stands for a system entry, 0x04, as the leading dot of .hidden.txt stands for a
        // hidden one, 0x02.
        ASSERT_EQ(mkfifo("pipe.txt", 0644), 0);
        std::filesystem::create_directory("sub");
        test::writeFileBytes("sub/inner.txt", {});
    }

    // Every name that a search finds, sorted, and the code that ended it.
    static Names findAll(const std::string& pattern, std::uint16_t attributes, int* lastCode = nullptr)
    {
        Names names;
        FileFindRecord record;
        // The code may come from either call: a search without any match skips the loop and hands
        // on the code of findFirstFile.
        int code = findFirstFile(pattern, record, attributes);
        while (code == 0) {
            names.emplace_back(record.name.data());
            code = findNextFile(record);
        }
        if (lastCode != nullptr) {
            *lastCode = code;
        }
        // Sorts by byte value, so capitals come before small letters: README stands before a1.txt
        // in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::ScratchDir scratch_;
};

TEST_F(FileSearch, MatchesWildcardsWithoutRegardToCaseAndHonoursTheAttributeMask)
{
    struct Case {
        std::string pattern;
        std::uint16_t attributes;
        Names expected;
    };
    // Normal and read-only entries are found with each mask here; 0x02 adds hidden ones, 0x04
    // system ones and 0x10 directories. "A?.TXT" wants exactly one character after the a, so it
    // finds a1.txt and ab.txt but not Alpha.TXT.
    const Case cases[] = {
        {"*.txt", 0, {"Alpha.TXT", "a1.txt", "ab.txt", "beta.txt", "locked.txt"}},
        {"A?.TXT", 0, {"a1.txt", "ab.txt"}},
        {"*a*t", 0, {"Alpha.TXT", "a1.txt", "ab.txt", "beta.txt", "gamma.dat"}},
        {"*", 0, {"Alpha.TXT", "README", "a1.txt", "ab.txt", "beta.txt", "gamma.dat", "locked.txt"}},
        {"readme.*", 0, {"README"}},  // ".*" also matches a name without a dot
        {"*.*", 0x10, {"Alpha.TXT", "README", "a1.txt", "ab.txt", "beta.txt", "gamma.dat", "locked.txt", "sub"}},
        {"*.txt", 0x02, {".hidden.txt", "Alpha.TXT", "a1.txt", "ab.txt", "beta.txt", "locked.txt"}},
        {"*.txt", 0x04, {"Alpha.TXT", "a1.txt", "ab.txt", "beta.txt", "locked.txt", "pipe.txt"}},
        {"sub\\*", 0, {"inner.txt"}},
        {joinPath("C:" + scratch_.path(), "*.DAT"), 0, {"gamma.dat"}},
    };
    for (const auto& [pattern, attributes, expected] : cases) {
        // A value that no search here ends with, so the check for 18 cannot pass unless findAll
        // has set it.
        int lastCode = -1;
        EXPECT_EQ(findAll(pattern, attributes, &lastCode), expected) << "pattern " << pattern;
        EXPECT_EQ(lastCode, 18) << "pattern " << pattern;
    }
}

TEST_F(FileSearch, SearchesAnotherDriveThroughItsRoot)
{
    test::DriveGuard d('D', scratch_.path());
    EXPECT_EQ(findAll("D:\\*.dat", 0), Names{"gamma.dat"});
    EXPECT_EQ(findAll("d:sub\\*.TXT", 0), Names{"inner.txt"});
}

TEST_F(FileSearch, FillsAttributesLastWriteSizeAndName)
{
    test::writeFileBytes("old.txt", {1, 2, 3});
    setLastWrite("Alpha.TXT", 2021, 6, 15, 13, 45, 31);
    setLastWrite("old.txt", 1975, 3, 1, 12, 0, 0);

    struct Case {
        const char* name;
        std::uint16_t mask;
        std::uint8_t attributes;
    };
    // Each mask holds just the bit that its entry needs to be found, and none for the normal and
    // the read-only file.
    for (const auto& [name, mask, attributes] : {Case{"Alpha.TXT", 0, 0x00}, Case{"locked.txt", 0, 0x01},
                                                 Case{".hidden.txt", 0x02, 0x02}, Case{"pipe.txt", 0x04, 0x04},
                                                 Case{"sub", 0x10, 0x10}}) {
        FileFindRecord record;
        ASSERT_EQ(findFirstFile(name, record, mask), 0) << name;
        EXPECT_EQ(record.attributes, attributes) << name;
        EXPECT_EQ(record.count, 1u) << name;
        EXPECT_STREQ(record.name.data(), name);
        // The search has given one entry and not come to its end, so it is still open and closing
        // it succeeds.
        EXPECT_EQ(findClose(record), 0) << name;
    }

    FileFindRecord record;
    ASSERT_EQ(findFirstFile("alpha.txt", record, 0), 0);
    EXPECT_EQ(record.size, 10u);
    // Years since 1980 from bit 9, the month from bit 5, the day below: 20992 + 192 + 15 = 21199.
    EXPECT_EQ(record.date, (41 << 9) | (6 << 5) | 15);             // 2021-06-15
    EXPECT_EQ(record.time, (13 << 11) | (45 << 5) | (31 / 2));     // 13:45:30, in two-second units
    // This end closes the search, so the record can be used again below without findClose.
    EXPECT_EQ(findNextFile(record), 18);

    ASSERT_EQ(findFirstFile("old.txt", record, 0), 0);
    EXPECT_EQ(record.size, 3u);
    EXPECT_EQ(record.date, (1 << 5) | 1);  // before 1980: 1980-01-01 00:00:00
    EXPECT_EQ(record.time, 0);
    EXPECT_EQ(findClose(record), 0);
}

TEST_F(FileSearch, ReportsErrorsAndClosesTheSearchItself)
{
    struct Case {
        const char* pattern;
        int code;
    };
    // The mask 0x16 lets in hidden, system and directory entries, so *.xyz fails for its pattern
    // and not for an attribute.
    for (const auto& [pattern, code] : {Case{"*.xyz", 2}, Case{"missing\\*", 3}, Case{"E:\\*", 3}}) {
        FileFindRecord record;
        EXPECT_EQ(findFirstFile(pattern, record, 0x16), code) << pattern;
        EXPECT_EQ(record.handle, -1) << pattern;
        EXPECT_EQ(record.count, 0u) << pattern;
    }

    FileFindRecord record;
    ASSERT_EQ(findFirstFile("gamma.*", record, 0), 0);
    EXPECT_EQ(findNextFile(record), 18);
    EXPECT_EQ(record.count, 0u);
    EXPECT_EQ(findClose(record), 6);  // already closed by the failed findNextFile
}

TEST_F(FileSearch, FindNextFileKeepsAtMost200BytesOfAName)
{
    // Names of 230 bytes that differ only in the last one: cut to 200 bytes they are equal, so it
    // does not matter which is found second.
    const std::string first = std::string(229, 'n') + "1";
    const std::string second = std::string(229, 'n') + "2";
    test::writeFileBytes(first, {});
    test::writeFileBytes(second, {});

    FileFindRecord record;
    // The filler shows afterwards how far a name was written.
    record.name.fill('#');
    ASSERT_EQ(findFirstFile("nnn*", record, 0), 0);
    // The first call gives the whole name; only findNextFile cuts it.
    const std::string found = record.name.data();
    EXPECT_TRUE(found == first || found == second) << found;

    record.name.fill('#');
    ASSERT_EQ(findNextFile(record), 0);
    // The name fills bytes 0 to 199 and its terminator is byte 200, so byte 201 must still hold
    // the filler.
    EXPECT_EQ(std::string(record.name.data()), first.substr(0, 200));
    EXPECT_EQ(record.name[201], '#');  // nothing written behind the terminator
    EXPECT_EQ(findNextFile(record), 18);
}

}  // namespace
}  // namespace zumgrade
