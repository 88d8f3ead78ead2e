// Failures of the standard streams are reported, never hidden: one line on
// standard error and exit status 1, with no further reading. A descriptor left
// non-blocking is waited on, so nothing is lost and nothing is taken for the end.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "process.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;
namespace screens = support::screens;

constexpr auto limit = 20s;

// Passes without end: a program that keeps reading after a failure never stops.
support::InputSource endless_passes()
{
    return [](std::string& chunk) {
        chunk.clear();
        while (chunk.size() < 65536)
            chunk += "1 parola s\n";
        return true;
    };
}

struct FailureCase {
    const char* name;
    std::string shell;  // runs the program as "$VOCI"
    std::string message;
    std::string output;  // what reaches standard output before the failure, when it can be captured

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class StreamFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StreamFailure, IsReportedWithStatusOneAndEndsTheReading)
{
    const support::ScratchFolder scratch("voci-failure");
    support::Run how;
    // The paths reach the shell as arguments, never as part of its command.
    how.argv = {"sh", "-c", "VOCI=$0; cd \"$1\" || exit 99; " + GetParam().shell, VOCI_PATH, scratch.path()};
    how.input = endless_passes();
    how.limit = limit;
    const support::Outcome outcome = support::run(how);

    ASSERT_TRUE(outcome.exited_with(1)) << outcome.describe();
    EXPECT_EQ(outcome.err, GetParam().message);
    EXPECT_EQ(outcome.out, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamFailure,
    testing::Values(
        FailureCase{"output_to_a_full_disk", "exec \"$VOCI\" > /dev/full",
                    "voci: standard output: No space left on device\n", ""},
        FailureCase{"output_closed", "exec \"$VOCI\" >&-", "voci: standard output: Bad file descriptor\n",
                    ""},
        FailureCase{
            "output_reader_gone_with_sigpipe_ignored",
            "trap '' PIPE; { \"$VOCI\"; echo $? > status; } | head -c 10 > /dev/null; exit $(cat status)",
            "voci: standard output: Broken pipe\n", ""},
        FailureCase{"input_closed", "exec \"$VOCI\" <&-", "voci: standard input: Bad file descriptor\n",
                    "\f" + screens::title},
        FailureCase{"input_a_folder", "exec \"$VOCI\" < /", "voci: standard input: Is a directory\n",
                    "\f" + screens::title}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(NonBlockingDescriptor, InputNotYetThereIsWaitedForNotTakenForTheEnd)
{
    support::Dialogue voci({VOCI_PATH}, true);
    ASSERT_TRUE(voci.wait_for_ending(screens::count_prompt, limit)) << support::escaped(voci.output());
    // The pipe is empty: a read now says "try again".
    ASSERT_TRUE(support::wait_until_polling(voci.pid(), limit)) << support::escaped(voci.output());
    voci.send("1 uno\n");
    ASSERT_TRUE(voci.wait_for_ending(screens::listing({"uno"}), limit)) << support::escaped(voci.output());
    ASSERT_TRUE(support::wait_until_polling(voci.pid(), limit));
    voci.send("n\n");
    const support::Outcome outcome = voci.finish(limit);
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.out, screens::pass({"uno"}) + "\f" + screens::closing);
}

TEST(NonBlockingDescriptor, OutputThatDoesNotFitYetIsWaitedForAndNothingIsLost)
{
    const support::ScratchFolder scratch("voci-nonblocking");
    constexpr int passes = 2000;
    {
        std::ofstream input(scratch / "input", std::ios::binary);
        for (int i = 1; i < passes; ++i)
            input << "2 ciao mondo s\n";
        input << "2 ciao mondo n\n";
    }
    support::Dialogue voci({"sh", "-c", "exec \"$0\" < \"$1\"", VOCI_PATH, scratch / "input"}, true);
    // Nothing is read until the pipe has filled and the program has had to wait.
    ASSERT_TRUE(support::wait_until_polling(voci.pid(), limit));
    const support::Outcome outcome = voci.finish(limit);
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.out_bytes,
              passes * screens::pass({"ciao", "mondo"}).size() + 1 + screens::closing.size());
    EXPECT_TRUE(outcome.out.ends_with("\f" + screens::closing))
        << support::escaped(outcome.out.substr(0, 200));
}

}  // namespace
