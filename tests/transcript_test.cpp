// Each transcripts/NAME.in is fed to the program from a file; its standard
// output must equal transcripts/NAME.out byte for byte (with CR LF line ends
// for the Windows build). The transcripts keep the shapes of the dialogue and
// its paths; the rules that turn one value into one outcome (a count into the
// rows listed, an answer into another pass or the end) are a table below,
// whose outputs are built from the screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "program.h"
#include "screens.h"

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

// The program, with these arguments, reads the case's NAME.in and writes
// exactly its NAME.out, with status 0 and nothing on standard error.
void expect_transcript(const std::string& name, const std::vector<std::string>& arguments = {})
{
    const std::string base = std::string(TRANSCRIPTS_DIR) + "/" + name;
    support::Run how;
    how.argv = support::program();
    how.argv.insert(how.argv.end(), arguments.begin(), arguments.end());
    how.stdin_path = base + ".in";
    how.limit = std::chrono::seconds(20);
    const support::Outcome outcome = support::run(how);

    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, "");
    const std::string expected = support::as_written(support::read_file(base + ".out"));
    EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
}

TEST_P(Transcript, OutputMatchesByteForByte)
{
    expect_transcript(GetParam());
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

// The command line is ignored: with arguments, the main path is the same.
TEST(CommandLine, ArgumentsAreIgnored)
{
    expect_transcript("main_path", {"--help", "-n", "5", "parola"});
}

struct RuleCase {
    const char* name;
    std::string input;
    std::vector<std::vector<std::string>> passes;  // the rows each pass lists

    friend void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }
};

class DialogueRule : public testing::TestWithParam<RuleCase> {};

TEST_P(DialogueRule, GivesThePassesAndTheirRows)
{
    support::Run how;
    how.argv = support::program();
    bool given = false;
    how.input = [&](std::string& chunk) {
        chunk = GetParam().input;
        return !std::exchange(given, true);
    };
    how.limit = std::chrono::seconds(20);
    const support::Outcome outcome = support::run(how);

    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    std::string expected;
    for (const auto& rows : GetParam().passes)
        expected += support::screens::pass(rows);
    expected = support::as_written(expected + "\f" + support::screens::closing);
    EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
}

const std::vector<std::string> five = {"uno", "due", "tre", "quattro", "cinque"};
const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogueRule,
    testing::Values(
        // The count: clamped to the table's 5 rows; 0 or less lists nothing.
        RuleCase{"count_above_five_is_five", "9\nuno due tre quattro cinque\nn\n", {five}},
        RuleCase{"count_beyond_int_is_five",
                 std::string(20, '9').append("\nuno due tre quattro cinque\nn\n"),
                 {five}},
        RuleCase{"count_below_int_is_negative", std::string("-").append(20, '9').append("\nn\n"), {{}}},
        RuleCase{"count_negative", "-3\nn\n", {{}}}, RuleCase{"count_zero", "0\nn\n", {{}}},
        RuleCase{"count_signed_and_padded", "  +003\nuno due tre\nn\n", {{"uno", "due", "tre"}}},
        RuleCase{"count_followed_by_letters", "3abc\ndef ghi\nn\n", {{"abc", "def", "ghi"}}},
        // With no words to read, the letter after the count is the answer: the
        // pause, which takes no input here, must leave it.
        RuleCase{"count_zero_followed_by_the_answer", "0s 0n\n", {{}, {}}},
        // A row holds 29 bytes of a longer word.
        RuleCase{"words_cut_to_the_row",
                 "2\n" + alphabet + "1234\n" + alphabet + alphabet + alphabet + alphabet.substr(0, 22) +
                     "\nn\n",
                 {{alphabet + "123", alphabet + "abc"}}},
        // The answer: "s" in either case starts a pass; any other first
        // character ends the dialogue.
        RuleCase{"answer_capital_s_repeats", "1\nuno\nS\n1\ndue\nN\n", {{"uno"}, {"due"}}},
        RuleCase{"answer_letter_ends", "1\nuno\nx\n", {{"uno"}}},
        RuleCase{"answer_digit_ends", "1\nuno\n1\n", {{"uno"}}},
        RuleCase{"answer_punctuation_ends", "1\nuno\n?\n", {{"uno"}}},
        RuleCase{"answer_high_byte_ends", "1\nuno\n\xd3\n", {{"uno"}}},
        RuleCase{"answer_utf8_letter_ends", "1\nuno\n\xc3\xa8\n", {{"uno"}}},
        RuleCase{"answer_word_starting_with_n", "1\nuno\nnon ancora\n", {{"uno"}}}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
