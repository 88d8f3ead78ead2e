// Each transcripts/NAME.in is fed to the program from a file; its standard
// output must equal transcripts/NAME.out byte for byte (with CR LF line ends
// for the Windows build).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> case_names()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TRANSCRIPTS_DIR))
        if (entry.path().extension() == ".in")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, OutputMatchesByteForByte)
{
    const std::string base = std::string(TRANSCRIPTS_DIR) + "/" + GetParam();
    support::Run how;
    how.argv = support::program();
    how.stdin_path = base + ".in";
    how.limit = std::chrono::seconds(20);
    const support::Outcome outcome = support::run(how);

    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, "");
    const std::string expected = support::as_written(support::read_file(base + ".out"));
    EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(TranscriptFolder, HoldsAnExpectedOutputForEveryInput)
{
    const auto names = case_names();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names)
        EXPECT_TRUE(fs::exists(std::string(TRANSCRIPTS_DIR) + "/" + name + ".out")) << name;
}

}  // namespace
