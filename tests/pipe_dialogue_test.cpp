// The program driven through pipes the way another program would drive it:
// each answer is written only once the prompt asking for it has been read.
// A prompt held back in a buffer makes the wait time out.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "process.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;

constexpr auto limit = 10s;
using support::screens::count_prompt;
using support::screens::question;
const std::string closing_pause = "Torvea\n\n\n\t\t" + support::screens::pause_line;

testing::AssertionResult shows(support::Dialogue& dialogue, const std::string& text)
{
    if (dialogue.wait_for_ending(support::as_written(text), limit))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waiting for: " << support::escaped(text)
                                       << "\noutput so far: " << support::escaped(dialogue.output());
}

TEST(PipeDialogue, EveryPromptArrivesBeforeTheProgramWaitsForItsAnswer)
{
    struct Exchange {
        std::string answer;  // written once the previous prompt was read
        std::string prompt;  // what the program must then show
    };
    const std::vector<Exchange> exchanges = {
        {"", count_prompt},
        {"2\n", "\n\t Inserisci il 1 dato : "},
        {"ciao\n", "\n\t Inserisci il 2 dato : "},
        {"mondo\n", "\n\t dato 1 : ciao\n\t dato 2 : mondo" + question},
        {"S\n", count_prompt},
        {"tre\n", "\f" + support::screens::title},  // not a number: asked again
        {"1\n", "\n\t Inserisci il 1 dato : "},
        {"fine\n", "\n\t dato 1 : fine" + question},
        {"n\n", closing_pause},
    };
    support::Dialogue voci(support::program());
    for (const auto& [answer, prompt] : exchanges) {
        voci.send(answer);
        ASSERT_TRUE(shows(voci, prompt)) << "after " << support::escaped(answer);
    }
    const support::Outcome outcome = voci.finish(limit);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
}

// Only the very start of the input may hold a byte-order mark: one at the
// start of a later read is part of the word typed.
TEST(PipeDialogue, AByteOrderMarkAfterTheStartIsPartOfTheWord)
{
    support::Dialogue voci(support::program());
    ASSERT_TRUE(shows(voci, count_prompt));
    voci.send("1\n");
    ASSERT_TRUE(shows(voci, "\n\t Inserisci il 1 dato : "));
    voci.send("\xef\xbb\xbfuno\n");
    ASSERT_TRUE(shows(voci, "\n\t dato 1 : \xef\xbb\xbfuno" + question));
    voci.send("n\n");
    ASSERT_TRUE(shows(voci, closing_pause));
    const support::Outcome outcome = voci.finish(limit);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
}

TEST(PipeDialogue, InputClosedAtAPromptLeadsToTheClosingScreen)
{
    for (const std::string answer_before_close : {"", "2\nuno\n", "1\nuno\n"}) {
        SCOPED_TRACE("input: " + support::escaped(answer_before_close));
        support::Dialogue voci(support::program());
        ASSERT_TRUE(shows(voci, count_prompt));
        voci.send(answer_before_close);
        voci.close_input();
        ASSERT_TRUE(shows(voci, closing_pause));
        const support::Outcome outcome = voci.finish(limit);
        EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    }
}

}  // namespace
