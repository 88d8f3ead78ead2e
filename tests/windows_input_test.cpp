// The Windows build reading a file or a pipe: in binary mode, with Windows's
// text rule on top. The byte 1A (Ctrl+Z) ends the input wherever it falls,
// even in a pipe that stays open; a CR ends a line as soon as it is read.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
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

}  // namespace
