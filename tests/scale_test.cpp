// Inputs of any size leave memory flat, and the output path writes in large
// pieces. Both are counted, not timed: peak resident memory as GNU time
// reports it, and system calls as strace counts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "process.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;
namespace screens = support::screens;

constexpr std::size_t mib = 1024 * 1024;

// Input made of a head, a long run of one byte, and a tail, produced a piece
// at a time so that the test itself stays small.
support::InputSource streamed(std::string head, char fill, std::size_t fill_bytes, std::string tail)
{
    return [head = std::move(head), fill, left = fill_bytes, tail = std::move(tail),
            stage = 0](std::string& chunk) mutable {
        switch (stage) {
        case 0:
            chunk = head;
            stage = 1;
            return true;
        case 1:
            if (left > 0) {
                const std::size_t n = std::min(left, mib);
                chunk.assign(n, fill);
                left -= n;
                return true;
            }
            chunk = tail;
            stage = 2;
            return true;
        default:
            return false;
        }
    };
}

// Repeats a pass's input, then ends with a last one.
support::InputSource repeated(std::string pass, std::size_t times, std::string last)
{
    return [pass = std::move(pass), times, last = std::move(last),
            done = std::size_t{0}](std::string& chunk) mutable {
        if (done > times)
            return false;
        chunk.clear();
        for (; done < times && chunk.size() < mib; ++done)
            chunk += pass;
        if (done == times && chunk.size() < mib) {
            chunk += last;
            ++done;
        }
        return true;
    };
}

struct Measured {
    support::Outcome outcome;
    long peak_kib = 0;
};

Measured measure(support::InputSource input, const support::ScratchFolder& scratch)
{
    support::Run how;
    how.argv = {GNU_TIME, "-f", "%M", "-o", scratch / "peak", VOCI_PATH};
    how.input = std::move(input);
    how.keep_output = 0;
    how.limit = 300s;
    Measured measured{support::run(how)};
    std::ifstream(scratch / "peak") >> measured.peak_kib;
    return measured;
}

struct SizeCase {
    const char* name;
    std::function<support::InputSource()> input;
    std::function<std::size_t()> output_bytes;  // what the whole dialogue writes

    friend void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }
};

class InputOfAnySize : public testing::TestWithParam<SizeCase> {};

TEST_P(InputOfAnySize, EndsWithStatusZeroAndFlatMemory)
{
    const support::ScratchFolder scratch("voci-scale");
    const Measured small = measure(streamed("1\nuno\nn\n", ' ', 0, ""), scratch);
    ASSERT_TRUE(small.outcome.exited_with(0)) << small.outcome.describe();
    ASSERT_GT(small.peak_kib, 0) << "no peak memory reported";

    const Measured large = measure(GetParam().input(), scratch);
    ASSERT_TRUE(large.outcome.exited_with(0)) << large.outcome.describe();
    EXPECT_EQ(large.outcome.out_bytes, GetParam().output_bytes());
    EXPECT_TRUE(large.outcome.out_tail.ends_with("\f" + screens::closing))
        << support::escaped(large.outcome.out_tail);
    EXPECT_LE(large.peak_kib, small.peak_kib + 1024)
        << "peak resident memory " << large.peak_kib << " KiB against " << small.peak_kib
        << " KiB for a short run";
}

const std::string word_29(29, 'a');
const std::vector<std::string> five = {"uno", "due", "tre", "quattro", "cinque"};

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputOfAnySize,
    testing::Values(
        SizeCase{"word_of_256_mib", [] { return streamed("1\n", 'a', 256 * mib, "\nn\n"); },
                 [] { return (screens::pass({word_29}) + "\f" + screens::closing).size(); }},
        SizeCase{"blank_lines_of_256_mib", [] { return streamed("", '\n', 256 * mib, "1\nuno\nn\n"); },
                 [] { return (screens::pass({"uno"}) + "\f" + screens::closing).size(); }},
        SizeCase{"count_of_100000_digits",
                 [] { return streamed("", '7', 100000, "\nuno due tre quattro cinque\nn\n"); },
                 [] { return (screens::pass(five) + "\f" + screens::closing).size(); }},
        SizeCase{"a_million_passes", [] { return repeated("1 a s\n", 999999, "1 a n\n"); },
                 [] { return 1000000 * screens::pass({"a"}).size() + ("\f" + screens::closing).size(); }}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The program's reads, writes and terminal queries, as strace logs them.
struct Calls {
    std::map<int, int> ioctls;  // per descriptor
    int reads = 0;              // of standard input
    int writes = 0;             // to standard output
    std::size_t written = 0;
    std::size_t largest_write = 0;
};

Calls calls_for_passes(std::size_t passes, const support::ScratchFolder& scratch)
{
    const std::string pass = "2\nciao\nmondo\ns\n";
    {
        std::ofstream input(scratch / "input", std::ios::binary);
        for (std::size_t i = 1; i < passes; ++i)
            input << pass;
        input << "2\nciao\nmondo\nn\n";
    }
    support::Run how;
    how.argv = {"strace", "-f", "-o", scratch / "trace", "-e", "trace=read,write,ioctl", VOCI_PATH};
    how.stdin_path = scratch / "input";
    how.keep_output = 0;
    how.limit = 120s;
    const support::Outcome outcome = support::run(how);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.out_bytes,
              passes * screens::pass({"ciao", "mondo"}).size() + 1 + screens::closing.size());

    // "PID name(fd, ...) = result"; the loader's reads of libraries are on
    // other descriptors.
    Calls calls;
    std::istringstream lines(support::read_file(scratch / "trace"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string pid, call;
        if (!(fields >> pid) || !std::getline(fields >> std::ws, call, '('))
            continue;
        int fd = -1;
        fields >> fd;
        const auto result_at = line.rfind(") = ");
        const long result = result_at == std::string::npos ? -1 : std::stol(line.substr(result_at + 4));
        if (call == "ioctl")
            ++calls.ioctls[fd];
        else if (call == "read" && fd == 0)
            ++calls.reads;
        else if (call == "write" && fd == 1 && result > 0) {
            ++calls.writes;
            calls.written += static_cast<std::size_t>(result);
            calls.largest_write = std::max(calls.largest_write, static_cast<std::size_t>(result));
        }
    }
    return calls;
}

// Output goes out when the 64 KiB buffer is full, before the program waits for
// input (once per read of standard input), and at the end: never per prompt.
// Whether each stream is a terminal is asked once, at the start, however long
// the dialogue.
TEST(OutputPath, WritesInLargePiecesAndAsksAboutTheTerminalOnce)
{
    const support::ScratchFolder scratch("voci-scale");
    for (const std::size_t passes : {10, 10000}) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        const Calls calls = calls_for_passes(passes, scratch);
        EXPECT_EQ(calls.ioctls, (std::map<int, int>{{0, 1}, {1, 1}})) << "terminal queries per descriptor";
        ASSERT_GT(calls.writes, 0) << "strace logged no write";
        EXPECT_EQ(calls.written,
                  passes * screens::pass({"ciao", "mondo"}).size() + 1 + screens::closing.size());
        EXPECT_LE(calls.largest_write, 64u * 1024);
        EXPECT_LE(calls.writes, static_cast<int>(calls.written / (64 * 1024)) + calls.reads + 1)
            << calls.writes << " writes of " << calls.written << " bytes, with " << calls.reads << " reads";
    }
}

}  // namespace
