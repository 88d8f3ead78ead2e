// The Windows build reading a file or a pipe: in binary mode, with Windows's
// text rule on top. The byte 1A (Ctrl+Z) ends the input wherever it falls,
// even in a pipe that stays open; a CR ends a line as soon as it is read.
// A stream that fails ends the program with status 1 and one line that names
// the stream and the error. And a run that wine could not start is made again
// once, while a program that ran and failed is not.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;
namespace screens = support::screens;

constexpr auto limit = 20s;
const std::string closing_pause = "Torvea\n\n\n\t\t" + screens::pause_line;

// One pass that lists "uno", then the end of the input at the repeat question.
const std::string uno_then_the_end = screens::pass({"uno"}) + "\f" + screens::closing;

// Everything after the byte 1A is dropped: were it read, "s" would start a
// second pass listing "due" and "tre".
const std::string after_1a = "s\r\n2\r\ndue tre\r\nn\r\n";

TEST(WindowsInput, TheByte1AEndsTheInputFromAFile)
{
    const support::ScratchFolder folder("voci-1a");
    std::ofstream(folder / "risposte.txt", std::ios::binary) << "1\r\nuno\x1A" << after_1a;
    support::Run how;
    how.argv = support::program();
    how.stdin_path = folder / "risposte.txt";
    how.limit = limit;
    const support::Outcome outcome = support::run(how);
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    const std::string expected = support::as_written(uno_then_the_end);
    EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
}

// The byte comes in a later read than the first, and the pipe is still open:
// the program must not wait for the pipe's end.
TEST(WindowsInput, TheByte1AEndsTheInputFromAPipeThatStaysOpen)
{
    support::Dialogue voci(support::program());
    ASSERT_TRUE(voci.wait_for_ending(support::as_written(screens::count_prompt), limit))
        << support::escaped(voci.output());
    voci.send("1\r\n");
    ASSERT_TRUE(voci.wait_for_ending(support::as_written("\n\t Inserisci il 1 dato : "), limit))
        << support::escaped(voci.output());
    voci.send("uno\x1A" + after_1a);
    EXPECT_TRUE(voci.wait_for_ending(support::as_written(closing_pause), limit)) << support::escaped(voci.output());
    const support::Outcome outcome = voci.finish(limit);
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    const std::string expected = support::as_written(uno_then_the_end);
    EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
}

// A program that ends each answer with a lone CR, as some older systems end
// their lines, and writes it only once its prompt has come: each CR must end
// the answer without a wait for the byte after it.
TEST(WindowsInput, AnAnswerEndedByALoneCrCountsAtOnce)
{
    struct Exchange {
        std::string answer;  // written once the previous prompt was read
        std::string prompt;  // what the program must then show
    };
    const std::vector<Exchange> exchanges = {
        {"", screens::count_prompt},
        {"2\r", "\n\t Inserisci il 1 dato : "},
        {"ciao\r", "\n\t Inserisci il 2 dato : "},
        {"mondo\r", "\n\t dato 1 : ciao\n\t dato 2 : mondo" + screens::question},
        {"n\r", closing_pause},
    };
    support::Dialogue voci(support::program());
    for (const auto& [answer, prompt] : exchanges) {
        voci.send(answer);
        ASSERT_TRUE(voci.wait_for_ending(support::as_written(prompt), limit))
            << "after " << support::escaped(answer) << ": " << support::escaped(voci.output());
    }
    EXPECT_TRUE(voci.finish(limit).exited_with(0));
}

struct FailureCase {
    const char* name;
    std::string shell;    // runs the program as "$@"
    std::string message;  // the whole of standard error

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class StreamFailure : public testing::TestWithParam<FailureCase> {};

// The C runtime gives EINVAL for many failures of Windows: the code Windows
// gave tells them apart.
TEST_P(StreamFailure, NamesTheStreamAndTheErrorWithStatusOne)
{
    support::Run how;
    how.argv = {"sh", "-c", GetParam().shell, "sh"};
    for (const auto& word : support::program())
        how.argv.push_back(word);
    how.input = [](std::string& chunk) {
        chunk = "1 parola s\n";
        return true;
    };
    how.limit = limit;
    const support::Outcome outcome = support::run(how);
    ASSERT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, support::as_written(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamFailure,
    testing::Values(
        FailureCase{"output_to_a_full_disk", "exec \"$@\" > /dev/full",
                    "voci: standard output: No space left on device (Windows error 112)\n"},
        FailureCase{"output_closed", "exec \"$@\" >&-",
                    "voci: standard output: Bad file descriptor (Windows error 6)\n"},
        FailureCase{"input_a_folder", "exec \"$@\" < / > /dev/null",
                    "voci: standard input: Invalid argument (Windows error 1)\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    std::string line;  // what the runner writes on standard error before it ends with status 1
    bool once;         // fails at its first start only, else at every start
    bool from_file;    // the answers from a file, else through a pipe
    int status;
    int starts;        // how many times the runner is started
};

class WineStart : public testing::TestWithParam<StartCase> {};

// A runner that fails as told, counting its starts in a file, before wine
// runs the program.
TEST_P(WineStart, OnlyARunThatNeverReachedTheProgramIsMadeAgainAndOnlyOnce)
{
    const StartCase& c = GetParam();
    const support::ScratchFolder folder("voci-start");
    const std::string answers = "1\nuno\nn\n";
    std::ofstream(folder / "risposte.txt", std::ios::binary) << answers;
    support::Run how;
    how.argv = {"sh", "-c",
                "starts=$0 once=$1 line=$2; shift 2; echo >> \"$starts\"; "
                "[ \"$once\" = yes ] && [ $(wc -l < \"$starts\") -gt 1 ] && exec \"$@\"; echo \"$line\" >&2; exit 1",
                folder / "starts", c.once ? "yes" : "no", c.line};
    for (const auto& word : support::program())
        how.argv.push_back(word);
    if (c.from_file) {
        how.stdin_path = folder / "risposte.txt";
    } else {
        bool given = false;
        how.input = [given, answers](std::string& chunk) mutable {
            chunk = answers;
            return !std::exchange(given, true);
        };
    }
    how.limit = limit;
    const support::Outcome outcome = support::run(how);
    EXPECT_EQ(support::read_file(folder / "starts"), std::string(static_cast<std::size_t>(c.starts), '\n'));
    ASSERT_TRUE(outcome.exited_with(c.status)) << outcome.describe();
    if (c.status == 0) {
        const std::string expected = support::as_written(screens::pass({"uno"}) + "\f" + screens::closing);
        EXPECT_TRUE(outcome.out == expected) << support::first_difference(expected, outcome.out);
    } else {
        EXPECT_EQ(outcome.err, c.line + "\n");
    }
}

const std::string wine_line = "wine client error:0: recvmsg: Connection reset by peer";

INSTANTIATE_TEST_SUITE_P(
    Runs, WineStart,
    testing::Values(
        // The input the first start was given reaches the second.
        StartCase{"start_failure_once_answers_from_a_file", wine_line, true, true, 0, 2},
        StartCase{"start_failure_once_answers_through_a_pipe", wine_line, true, false, 0, 2},
        StartCase{"start_failure_every_time", wine_line, false, true, 1, 2},
        StartCase{"address_taken_once",
                  "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018", true,
                  false, 0, 2},
        // The same line from a thread that had its id.
        StartCase{"address_line_of_a_running_thread",
                  "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018",
                  true, true, 1, 1},
        // A thread that had its id was running: the program may have read.
        StartCase{"failure_of_a_running_thread", "wine client error:2c: read: Connection reset by peer", true, true, 1,
                  1},
        StartCase{"program_failure", "voci: standard input: Bad file descriptor", true, true, 1, 1}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
