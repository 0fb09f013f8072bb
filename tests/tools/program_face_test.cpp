// The three programs show one face: --version in the GNU form with the copyright and license of
// LICENSE, and help that fits 80 columns.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace zumgrade {
namespace {

const std::vector<std::string> programs = {ZUMGRADE_EXE, ZUMDUMP_EXE, SAMPLE_DATA_EXE};

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The first line of LICENSE, the license's name, and its copyright line.
std::vector<std::string> licenseLines()
{
    std::ifstream in(ZUMGRADE_SOURCE_DIR "/LICENSE");
    std::vector<std::string> lines(1);
    std::getline(in, lines[0]);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Copyright ")) {
            lines.push_back(line);
            break;
        }
    }
    return lines;
}

TEST(ProgramFace, VersionIsInTheGnuFormWithTheLinesOfLicense)
{
    const auto license = licenseLines();
    ASSERT_EQ(license.size(), 2u);
    for (const std::string& program : programs) {
        SCOPED_TRACE(nameOf(program));
        const auto run = test::runProgram(program, {"--version"});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, nameOf(program) + " (Zumgrade) 1.22P\n" + license[1] + "\nLicense: " + license[0] +
                               "; its text comes with the program's documentation.\n"
                               "This is free software: you are free to change and redistribute it.\n"
                               "There is NO WARRANTY, to the extent permitted by law.\n");
    }
}

TEST(ProgramFace, HelpFitsEightyColumns)
{
    for (const std::string& program : programs) {
        SCOPED_TRACE(nameOf(program));
        const auto run = test::runProgram(program, {"--help"});
        EXPECT_EQ(run.exitStatus, 0);
        const auto lines = test::linesOf(run.out);
        EXPECT_GT(lines.size(), 5u);
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 80u) << line;  // the help texts are ASCII: a byte is a column
        }
    }
}

}  // namespace
}  // namespace zumgrade
