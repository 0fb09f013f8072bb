// Every JSON form of zumdump and zumgrade --check as a script reads it, through jq: each one
// parses, and both programs say the same thing about a file in the same words.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sample_data/old_data_set.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::runProgram;

std::string jqProgram()
{
    std::string path;
    if (std::FILE* pipe = ::popen("command -v jq 2>/dev/null", "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, pipe) != nullptr) {
            path = line;
        }
        ::pclose(pipe);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    return path;
}

// What `jq -c FILTER` makes of `document`; fails the test when jq cannot read it.
std::string jq(const std::string& filter, const std::string& document)
{
    const auto run = runProgram(jqProgram(), {"-c", filter}, {.input = document, .fileSizeLimit = {}, .inChild = {}});
    EXPECT_EQ(run.exitStatus, 0) << filter << "\n" << run.err << document.substr(0, 2000);
    return run.out;
}

TEST(JsonForms, JqReadsEveryFormAndBothProgramsUseTheSameWords)
{
    if (jqProgram().empty()) {
        GTEST_SKIP() << "jq is not installed";
    }
    test::ScratchDir dir;
    sample::OldDataSet set = sample::makeSampleDataSet({11, 30, 30, 6});
    sample::writeOldFiles(set, dir.path());
    std::vector<std::uint8_t> nodes = test::readFileBytes("ZUMEK.NOD");
    nodes.insert(nodes.end(), 7, 0);  // bytes at the end that make no node
    test::writeFileBytes("ZUMEK.NOD", nodes);

    const auto check = runProgram(ZUMGRADE_EXE, {"--check", "--json"});
    ASSERT_EQ(check.exitStatus, 0) << check.err;
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    // Now the kept 1.10 files and the new 1.22P files stand side by side.
    const auto dump = [](std::vector<std::string> args) {
        const auto run = runProgram(ZUMDUMP_EXE, args);
        EXPECT_LE(run.exitStatus, 1) << run.err;
        return run.out;
    };

    // Every form of every file reads, with the same head: a kind and a layout of the vocabulary,
    // and a damage array. Several files give one document after another.
    const std::string head = "[.kind, .layout, (.damage | type)]";
    const struct {
        const char* file;
        const char* head;
    } files[] = {
        {"ZUMEK.C11", R"(["cfg","1.10","array"])"},  {"ZUMEK.CFG", R"(["cfg","1.22P","array"])"},
        {"ZUMEK.A11", R"(["are","1.10","array"])"},  {"ZUMEK.ARE", R"(["are","1.22P","array"])"},
        {"ZUMEK.N11", R"(["nod","1.10","array"])"},  {"ZUMEK.NOD", R"(["nod","1.22P","array"])"},
    };
    for (const auto& file : files) {
        const std::string expected = std::string(file.head) + "\n";
        EXPECT_EQ(jq(head, dump({"--json", file.file})), expected) << file.file;
        EXPECT_EQ(jq(head, dump({"--summary", "--json", file.file})), expected) << file.file;
        if (std::string(file.file).back() == '1') {  // the canonical form is that of a kept old file
            EXPECT_EQ(jq(head, dump({"--canonical", "--json", file.file})), expected) << file.file;
        }
    }
    EXPECT_EQ(jq(head, dump({"--json", "ZUMEK.NOD", "ZUMEK.A11"})), "[\"nod\",\"1.22P\",\"array\"]\n[\"are\",\"1.10\",\"array\"]\n");
    EXPECT_EQ(jq("[.files[] | [.kind, .layout]]", check.out), R"([["cfg","1.10"],["are","1.10"],["nod","1.10"]])" "\n");
    // After the run the check sees a converted directory, and says so in the same document.
    EXPECT_EQ(jq("[.outcome.exitStatus, [.files[].layout]]", runProgram(ZUMGRADE_EXE, {"--check", "--json"}).out),
              R"([1,["1.22P","1.22P","1.22P"]])" "\n");

    // The damage of the node file, as the full dump, the summary and the check give it.
    const std::string damage = jq(".damage", dump({"--json", "ZUMEK.N11"}));
    EXPECT_EQ(damage, "[{\"record\":\"node\",\"number\":" + std::to_string(set.nodes.size() + 1) + ",\"offset\":" +
                          std::to_string(set.nodes.size() * 98) +
                          ",\"reason\":\"7 bytes at the end make no whole node record\"}]\n");
    EXPECT_EQ(jq(".damage", dump({"--summary", "--json", "ZUMEK.N11"})), damage);
    EXPECT_EQ(jq(".files[2].damage", check.out), damage);

    // A repeated link names its area by record number and tag, and the address apart: the dump
    // shows that area with that tag and that address among its links.
    const auto link = nlohmann::json::parse(check.out)["files"][1]["drops"]["repeatedLinks"]["listed"][0];
    ASSERT_TRUE(link["number"].is_number() && link["tag"].is_string() && link["address"].is_string()) << link;
    EXPECT_EQ(jq("[.records[] | select(.number == " + link["number"].dump() + ") | [.tag, (.links | index(" +
                     link["address"].dump() + ") != null)]]",
                 dump({"--json", "ZUMEK.A11"})),
              "[[" + link["tag"].dump() + ",true]]\n");
}

}  // namespace
}  // namespace zumgrade
