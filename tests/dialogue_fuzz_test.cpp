// Randomized dialogues: seeded inputs of every kind, each fed to the program
// from a pipe. Every run must end in time with status 0, nothing on standard
// error (where sanitizer reports go), and exactly the output that a model of
// the reading rules gives for that input. Replay a failure with
// VOCI_FUZZ_SEED=<seed printed>.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "random_dialogue.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;

constexpr int shards = 8;
constexpr int cases_per_shard = 300;

using namespace support::screens;

using support::Generator;

// What the program must write for an input, worked out from its reading
// rules alone, pass by pass: the count (clamped to the table's 5 rows, a
// dropped line when it is not a number), the rows filled (a row keeps its word
// from an earlier pass; a word keeps the whole UTF-8 letters that fit in 29
// bytes, a stray byte being a letter of its own), the rows listed, and the
// answer that ends the dialogue.
class Model {
public:
    explicit Model(std::string_view input) : input_(input) {}

    std::string output()
    {
        std::string text;
        for (;;) {
            text += "\f" + title;
            const auto count = read_count();
            if (!count)
                break;  // the input has ended
            if (*count == dropped)
                continue;
            const int rows = static_cast<int>(std::clamp<long long>(*count, 0, 5));
            for (int i = 0; i < rows; ++i)
                read_word(table_[static_cast<std::size_t>(i)]);
            text += entry(rows) + listing({table_.begin(), table_.begin() + rows});
            skip_white();
            if (at_end() || std::tolower(static_cast<unsigned char>(input_[at_++])) != 's')
                break;
        }
        return text + "\f" + closing;
    }

private:
    static constexpr long long dropped = std::numeric_limits<long long>::min();

    static bool white(char c) { return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // The length of the letter the text starts with, as UTF-8 makes letters:
    // a lead byte C2-F4 and every continuation byte it announces; any other
    // byte (ASCII, a stray continuation byte, a byte UTF-8 never uses, the
    // lead of a letter that never comes whole) is a letter of its own.
    static std::size_t letter_length(std::string_view text)
    {
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t announced = lead >= 0xF0 && lead <= 0xF4   ? 4
                                      : lead >= 0xE0 && lead <= 0xEF ? 3
                                      : lead >= 0xC2 && lead <= 0xDF ? 2
                                                                     : 1;
        // Well-formed UTF-8 narrows the second byte after four leads: no
        // overlong forms (E0, F0), no surrogate halves (ED), nothing beyond
        // U+10FFFF (F4).
        const auto second = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
        const bool second_fits = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                                 : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                 : lead == 0xF0 ? second >= 0x90 && second <= 0xBF
                                 : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                                : continuation(text.size() > 1 ? text[1] : '\0');
        if (!second_fits)
            return 1;
        std::size_t length = 1;
        while (length < announced && length < text.size() && continuation(text[length]))
            ++length;
        return length == announced ? length : 1;
    }

    bool at_end() const { return at_ >= input_.size(); }
    void skip_white()
    {
        while (!at_end() && white(input_[at_]))
            ++at_;
    }

    // The count, clamped to the range of int; dropped, with the rest of its
    // line (up to a line feed or a CR), when it is not a number; nothing at
    // the end of the input.
    std::optional<long long> read_count()
    {
        skip_white();
        if (at_end())
            return std::nullopt;
        std::size_t i = at_;
        const bool negative = input_[i] == '-';
        if (input_[i] == '-' || input_[i] == '+')
            ++i;
        if (i == input_.size())
            return std::nullopt;  // a sign, then the end
        if (!digit(input_[i])) {
            while (!at_end() && input_[at_] != '\n' && input_[at_] != '\r')
                ++at_;
            if (!at_end())
                ++at_;
            return dropped;
        }
        long long value = 0;
        for (; i < input_.size() && digit(input_[i]); ++i)
            value = std::min<long long>(value * 10 + (input_[i] - '0'), 1LL << 40);
        at_ = i;
        return std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX);
    }

    // One word into the row, which keeps what it held when no word is left.
    void read_word(std::string& row)
    {
        skip_white();
        if (at_end())
            return;
        const std::size_t from = at_;
        while (!at_end() && !white(input_[at_]))
            ++at_;
        const std::string_view word = input_.substr(from, at_ - from);
        // Whole letters, from the first, while they fit in 29 bytes.
        std::size_t n = 0;
        for (std::size_t next; n < word.size() && (next = n + letter_length(word.substr(n))) <= 29;)
            n = next;
        row.assign(word.substr(0, n));
        row = row.substr(0, row.find('\0'));  // a NUL ends what is listed
    }

    std::string_view input_;
    std::size_t at_ = 0;
    std::array<std::string, 5> table_;  // every row empty at the start
};

std::uint64_t base_seed()
{
    if (const char* given = std::getenv("VOCI_FUZZ_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

class RandomDialogues : public testing::TestWithParam<int> {};

TEST_P(RandomDialogues, EndInTimeWithStatusZeroAndTheOutputTheRulesGive)
{
    static const std::uint64_t seed = base_seed();
    const std::uint64_t shard_seed = seed + static_cast<std::uint64_t>(GetParam()) * cases_per_shard;
    std::cout << "seed " << seed << " (cases from " << shard_seed << ")\n";
    RecordProperty("seed", std::to_string(seed));

    for (int i = 0; i < cases_per_shard; ++i) {
        const std::uint64_t case_seed = shard_seed + static_cast<std::uint64_t>(i);
        const std::string input = Generator(case_seed).dialogue();
        const support::Outcome outcome = support::run_with_input({VOCI_PATH}, input, 20s);
        const std::string replay = "case seed " + std::to_string(case_seed) +
                                   ", input: " + support::escaped(std::string_view(input).substr(0, 600));
        ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe() << "\n" << replay;
        ASSERT_EQ(outcome.err, "") << replay;
        const std::string expected = Model(input).output();
        ASSERT_TRUE(outcome.out == expected) << replay << "\n"
                                             << support::first_difference(expected, outcome.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomDialogues, testing::Range(0, shards));

// The model itself, on dialogues worked out by hand.
TEST(Model, FollowsTheReadingRulesPassByPass)
{
    const std::string end = "\f" + closing;
    const auto counted = [](int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += "\f" + title;
        return text;
    };
    const std::string a29(29, 'a');
    struct Case {
        std::string input;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"1 ciao n", pass({"ciao"}) + end},
        {"", counted(1) + end},
        // Rows keep their words from earlier passes, and a later pass lists only
        // its own; a word that never comes leaves its row as it was.
        {"3 a b c s 1 d s 3", pass({"a", "b", "c"}) + pass({"d"}) + pass({"d", "b", "c"}) + end},
        // The count is clamped to the table; the words beyond it meet the answer.
        {"7 a b c d e f g", pass({"a", "b", "c", "d", "e"}) + end},
        {"99999999999 a b c d e s -2147483649 n", pass({"a", "b", "c", "d", "e"}) + pass({}) + end},
        // Cut at 29 bytes, earlier only to keep a letter whole; a NUL ends the row.
        {"2 " + a29 + "bb " + std::string(28, 'a') + "\xc3\xa8 n", pass({a29, std::string(28, 'a')}) + end},
        // A stray byte from 80 to BF is a letter of its own; a letter whose
        // bytes run past the 29th goes whole; the bytes of an unfinished one
        // are letters of their own.
        {"3 " + std::string(28, 'a') + "\x80\x80 " + std::string(26, 'a') + "\xb0\xb0\xb0\xb0\xb0 " +
             std::string(25, 'a') + "\x80\x80\xe2\x82\xac n",
         pass({std::string(28, 'a') + "\x80", std::string(26, 'a') + "\xb0\xb0\xb0",
               std::string(25, 'a') + "\x80\x80"}) +
             end},
        {"2 " + std::string(27, 'a') + "\xe2\x82z " + std::string(28, 'a') + "\xc3\xc3\xa8 n",
         pass({std::string(27, 'a') + "\xe2\x82", std::string(28, 'a') + "\xc3"}) + end},
        // A lead byte whose letter never comes whole is part of no letter: the
        // cut there splits none.
        {"2 " + std::string(28, 'a') + "\xe2\x82\x41 " + std::string(27, 'a') + "\xf0\x9f\x98\x41 n",
         pass({std::string(28, 'a') + "\xe2", std::string(27, 'a') + "\xf0\x9f"}) + end},
        {std::string("1 ab\0cd S 0 N", 14), pass({"ab"}) + pass({}) + end},
        // Not a number: the rest of its line goes, up to a line feed or a CR.
        {"tre 4\r2 x y n", counted(1) + pass({"x", "y"}) + end},
        {"x3 s\n-\n1 z sono\n1 w n", counted(2) + pass({"z"}) + counted(1) + pass({"w"}) + end},
        // The digits of a count, then the first word; a word that runs out.
        {"2abc", pass({"abc", ""}) + end},
        {"1 uno s 2 due", pass({"uno"}) + pass({"due", ""}) + end},
        {"-", counted(1) + end},
    };
    for (const auto& [input, output] : cases) {
        const std::string modelled = Model(input).output();
        EXPECT_TRUE(modelled == output) << support::escaped(input) << "\n"
                                        << support::first_difference(output, modelled);
    }
}

}  // namespace
