// The program driven through pipes the way another program would drive it:
// each answer is written only once the prompt asking for it has been read.
// A prompt held back in a buffer makes the wait time out.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "process.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;

constexpr auto limit = 10s;
using support::screens::count_prompt;
using support::screens::question;
const std::string closing_pause = "Torvea\n\n\n\t\t" + support::screens::pause_line;

testing::AssertionResult shows(support::Dialogue& dialogue, const std::string& text)
{
    if (dialogue.wait_for_ending(text, limit))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waiting for: " << support::escaped(text)
                                       << "\noutput so far: " << support::escaped(dialogue.output());
}

TEST(PipeDialogue, EveryPromptArrivesBeforeTheProgramWaitsForItsAnswer)
{
    support::Dialogue voci({VOCI_PATH});
    ASSERT_TRUE(shows(voci, count_prompt));
    voci.send("2\n");
    ASSERT_TRUE(shows(voci, "\n\t Inserisci il 1 dato : "));
    voci.send("ciao\n");
    ASSERT_TRUE(shows(voci, "\n\t Inserisci il 2 dato : "));
    voci.send("mondo\n");
    ASSERT_TRUE(shows(voci, "\n\t dato 1 : ciao\n\t dato 2 : mondo" + question));
    voci.send("S\n");
    ASSERT_TRUE(shows(voci, count_prompt));
    voci.send("tre\n");  // not a number: asked again
    ASSERT_TRUE(shows(voci, "\f" + support::screens::title));
    voci.send("1\n");
    ASSERT_TRUE(shows(voci, "\n\t Inserisci il 1 dato : "));
    voci.send("fine\n");
    ASSERT_TRUE(shows(voci, "\n\t dato 1 : fine" + question));
    voci.send("n\n");
    ASSERT_TRUE(shows(voci, closing_pause));

    const support::Outcome outcome = voci.finish(limit);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
}

TEST(PipeDialogue, InputClosedAtAPromptLeadsToTheClosingScreen)
{
    for (const std::string answer_before_close : {"", "2\nuno\n", "1\nuno\n"}) {
        SCOPED_TRACE("input: " + support::escaped(answer_before_close));
        support::Dialogue voci({VOCI_PATH});
        ASSERT_TRUE(shows(voci, count_prompt));
        voci.send(answer_before_close);
        voci.close_input();
        ASSERT_TRUE(shows(voci, closing_pause));
        const support::Outcome outcome = voci.finish(limit);
        EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    }
}

}  // namespace
