// Randomized dialogues: seeded inputs of every kind, each fed to the program
// from a pipe. Every run must end in time with status 0, nothing on standard
// error (where sanitizer reports go), and output that keeps the dialogue's
// invariants. Replay a failure with VOCI_FUZZ_SEED=<seed printed>.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "screens.h"

namespace {

using namespace std::chrono_literals;

constexpr int shards = 8;
constexpr int cases_per_shard = 300;

using namespace support::screens;

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    std::string dialogue()
    {
        std::string text;
        const int passes = between(1, 4);
        for (int pass = 0; pass < passes; ++pass) {
            if (chance(0.2))
                text += separator();
            const std::string n = count();
            text += n + separator();
            int words = std::clamp(std::atoi(n.c_str()), 0, 5);
            if (chance(0.3))
                words += between(-2, 2);
            for (int i = 0; i < words; ++i)
                text += word() + separator();
            text += (pass + 1 < passes ? answer() : (chance(0.8) ? "n" : answer())) + separator();
        }
        if (chance(0.3))
            text.resize(random_() % (text.size() + 1));  // the input is cut off
        return text;
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T> const T& pick(const std::vector<T>& options)
    {
        return options[random_() % options.size()];
    }
    char byte_between(int low, int high) { return static_cast<char>(between(low, high)); }
    std::string digits(int n)
    {
        std::string text(1, byte_between('1', '9'));
        while (static_cast<int>(text.size()) < n)
            text += byte_between('0', '9');
        return text;
    }

    std::string separator()
    {
        static const std::vector<std::string> kinds = {" ", "\n", "\n", "\t", "\r\n", "\v", "\f", "  \n\n"};
        std::string text = pick(kinds);
        while (chance(0.15))
            text += pick(kinds);
        return text;
    }

    std::string count()
    {
        switch (between(0, 9)) {
        case 0:
            return std::string("-").append(std::to_string(between(1, 9)));
        case 1:
            return std::string("+").append(std::to_string(between(0, 7)));
        case 2:
            return std::string(static_cast<std::size_t>(between(1, 4)), '0')
                .append(std::to_string(between(0, 7)));
        case 3:
            return std::string(chance(0.5) ? "-" : "").append(digits(between(10, 40)));
        case 4:
            return pick<std::string>({"2147483647", "2147483648", "-2147483648", "-2147483649"});
        case 5:
            return pick<std::string>({"tre", "x3", "-", "+", "--1", "+-2", "\xc3\xa8", "\xff", "abc"});
        default:
            return std::to_string(between(0, 7));
        }
    }

    // One letter or byte of a word: mostly ASCII, then UTF-8 letters of 2 to
    // 4 bytes, NUL, stray high bytes and control characters.
    std::string piece()
    {
        switch (between(0, 19)) {
        case 0:
            return {'\xc3', byte_between(0x80, 0xBF)};
        case 1:
            return {'\xe2', '\x82', '\xac'};
        case 2:
            return {byte_between(0xE1, 0xEC), byte_between(0x80, 0xBF), byte_between(0x80, 0xBF)};
        case 3:
            return {'\xf0', '\x9f', byte_between(0x80, 0xBF), byte_between(0x80, 0xBF)};
        case 4:
            return std::string(1, '\0');
        case 5:
            return std::string(1, byte_between(0x80, 0xFF));
        case 6:
            return std::string(1, pick<char>({'\x01', '\x07', '\x08', '\x1b', '\x7f'}));
        case 7:
            return std::string(1, byte_between('0', '9'));
        default:
            return std::string(1, byte_between('a', 'z'));
        }
    }

    std::string word()
    {
        const int length = chance(0.5) ? between(1, 8) : chance(0.8) ? between(26, 33) : between(100, 600);
        std::string text;
        while (static_cast<int>(text.size()) < length)
            text += piece();
        return text;
    }

    std::string answer()
    {
        switch (between(0, 5)) {
        case 0:
            return word();
        case 1:
            return pick<std::string>({"si", "Si", "sono", "no", "No", "nulla"});
        case 2:
            return pick<std::string>({"1", "?", "!", "\xc3\xa8", "\xd3", std::string(1, '\0')});
        default:
            return pick<std::string>({"s", "S", "n", "N"});
        }
    }

    std::mt19937_64 random_;
};

bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

bool white(char c)
{
    return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

// Where a stored word can start: at the start of an input token, or right
// after the digits that a count read took from its front.
std::vector<std::string_view> word_starts(std::string_view input)
{
    std::vector<std::string_view> starts;
    std::size_t i = 0;
    while (i < input.size()) {
        if (white(input[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < input.size() && !white(input[end]))
            ++end;
        for (std::size_t j = i; j < end; ++j)
            if (j == i || (input[j - 1] >= '0' && input[j - 1] <= '9'))
                starts.push_back(input.substr(j, end - j));
        i = end;
    }
    return starts;
}

// A listed row is a word as stored: whole, up to a NUL inside it, or cut to
// at most 29 bytes, earlier only to keep a UTF-8 letter whole.
bool listed_row_fits(std::string_view row, const std::vector<std::string_view>& words)
{
    if (row.empty())
        return true;  // never filled, or a word that starts with NUL
    if (row.size() > 29)
        return false;
    for (const std::string_view word : words) {
        if (!word.starts_with(row))
            continue;
        const std::size_t n = row.size();
        if (word.size() == n || word[n] == '\0')
            return true;
        if (word.size() <= 29 || n < 26)
            continue;
        bool skipped_continuations = true;
        for (std::size_t k = n + 1; k <= 29; ++k)
            skipped_continuations =
                skipped_continuations && continuation(static_cast<unsigned char>(word[k]));
        if (skipped_continuations && (!continuation(static_cast<unsigned char>(word[n])) || n == 26))
            return true;
    }
    return false;
}

// Reads the count of numbered lines "<prefix><i><middle><text>" from the
// front of text; -1 when they are not numbered 1, 2, ... in order.
int numbered_lines(std::string_view& text, std::string_view prefix, std::string_view middle,
                   std::vector<std::string_view>* items)
{
    int lines = 0;
    while (text.starts_with(prefix)) {
        const std::string number = std::to_string(lines + 1);
        text.remove_prefix(prefix.size());
        if (!text.starts_with(number))
            return -1;
        text.remove_prefix(number.size());
        if (!text.starts_with(middle))
            return -1;
        text.remove_prefix(middle.size());
        ++lines;
        if (items) {
            const std::size_t end = std::min(text.find(prefix), text.find(question));
            items->push_back(text.substr(0, end));
            text.remove_prefix(std::min(end, text.size()));
        }
    }
    return lines;
}

// Empty when the output keeps the invariants; otherwise what broke them.
std::string broken_invariant(std::string_view input, std::string_view output)
{
    std::vector<std::string_view> screens;
    for (std::size_t at = 0, next; at <= output.size(); at = next + 1) {
        next = std::min(output.find('\f', at), output.size());
        screens.push_back(output.substr(at, next - at));
    }
    if (!screens.front().empty())
        return "output does not start with a cleared screen";
    if (screens.back() != closing)
        return "the last screen is not the closing screen";
    const auto words = word_starts(input);

    enum class Expect { title, title_entry_or_closing, listing, title_or_closing } expect = Expect::title;
    int entries = 0;
    for (std::size_t s = 1; s + 1 < screens.size(); ++s) {
        std::string_view screen = screens[s];
        const std::string where = "screen " + std::to_string(s) + ": ";
        if (screen == title && expect != Expect::listing) {
            expect = Expect::title_entry_or_closing;
        } else if (screen.starts_with(entry_header) && expect == Expect::title_entry_or_closing) {
            screen.remove_prefix(entry_header.size());
            entries = numbered_lines(screen, "\n\t Inserisci il ", " dato : ", nullptr);
            if (entries < 0 || entries > 5 || screen != "\n\n" + pause_line)
                return where + "malformed entry screen";
            expect = Expect::listing;
        } else if (screen.starts_with(listing_header) && expect == Expect::listing) {
            screen.remove_prefix(listing_header.size());
            std::vector<std::string_view> rows;
            if (numbered_lines(screen, "\n\t dato ", " : ", &rows) != entries || screen != question)
                return where + "listing does not match the entry screen";
            for (const auto row : rows)
                if (!listed_row_fits(row, words))
                    return where + "row not stored as typed: " + support::escaped(row);
            expect = Expect::title_or_closing;
        } else {
            return where + "unexpected screen " + support::escaped(screen.substr(0, 80));
        }
    }
    if (expect == Expect::listing)
        return "closing screen between the entries and their listing";
    return "";
}

std::uint64_t base_seed()
{
    if (const char* given = std::getenv("VOCI_FUZZ_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

class RandomDialogues : public testing::TestWithParam<int> {};

TEST_P(RandomDialogues, EndInTimeWithStatusZeroAndKeepTheInvariants)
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
        const std::string broken = broken_invariant(input, outcome.out);
        ASSERT_EQ(broken, "") << replay << "\noutput: " << support::escaped(outcome.out.substr(0, 2000));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomDialogues, testing::Range(0, shards));

// The checker itself must reject what breaks the dialogue.
TEST(InvariantChecker, RejectsBrokenOutputs)
{
    const std::string entry = support::screens::entry(1);
    const std::string good =
        "\f" + title + entry + "\f" + listing_header + "\n\t dato 1 : ciao" + question + "\f" + closing;
    EXPECT_EQ(broken_invariant("1 ciao n", good), "");

    const std::string cut_word = std::string(28, 'a') + "\xc3\xa8z";
    const auto listing_of = [&](const std::string& row) {
        return "\f" + title + entry + "\f" + listing_header + "\n\t dato 1 : " + row + question + "\f" +
               closing;
    };
    EXPECT_EQ(broken_invariant("1 " + cut_word + " n", listing_of(std::string(28, 'a'))), "");
    EXPECT_NE(broken_invariant("1 " + cut_word + " n", listing_of(std::string(28, 'a') + "\xc3")), "");
    EXPECT_NE(broken_invariant("1 ciao n", listing_of("cia0")), "");
    EXPECT_NE(broken_invariant("1 ciao n", listing_of(std::string(30, 'a'))), "");
    EXPECT_EQ(broken_invariant("1abc n", listing_of("abc")), "");
    EXPECT_NE(broken_invariant("1 xabc n", listing_of("abc")), "");
    EXPECT_NE(broken_invariant("1 ciao n", "\f" + title + entry + "\f" + closing), "");
    EXPECT_NE(broken_invariant("1 ciao n", good.substr(0, good.size() - 1)), "");
    EXPECT_NE(broken_invariant("1 ciao n", "\f" + title + "\f" + listing_header + question + "\f" + closing),
              "");
}

}  // namespace
