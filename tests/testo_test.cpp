// The text rule of Windows files and pipes (console/windows/testo.h), given the input
// whole, cut in two at every byte, and a byte per read: CR LF is one line end
// however the reads cut it, and the byte 1A ends the input wherever it falls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testo.h"

namespace {

// The bytes kept from these reads, each read given to the rule on its own.
std::string kept(const std::vector<std::string>& reads)
{
    RegolaTesto regola;
    std::string out;
    for (std::string read : reads)
        out.append(read.data(), regola.applica(read.data(), read.size()));
    return out;
}

// A CR LF cut between two reads is kept as its CR, which every read of the
// program takes for the same line end as a LF; compared as line ends, the two
// are one.
std::string as_line_ends(std::string text)
{
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

struct TextCase {
    const char* name;
    std::string input;
    std::string kept;  // given whole, in one read

    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class TextRule : public testing::TestWithParam<TextCase> {};

TEST_P(TextRule, KeepsTheSameLineEndsHoweverTheReadsCutTheInput)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(kept({c.input}), c.kept);
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
        EXPECT_EQ(as_line_ends(kept({c.input.substr(0, cut), c.input.substr(cut)})), as_line_ends(c.kept))
            << "cut at " << cut;
    std::vector<std::string> single_bytes;
    for (const char byte : c.input)
        single_bytes.emplace_back(1, byte);
    EXPECT_EQ(as_line_ends(kept(single_bytes)), as_line_ends(c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRule,
    testing::Values(TextCase{"crlf_is_one_lf", "2\r\nuno due\r\nn\r\n", "2\nuno due\nn\n"},
                    TextCase{"lone_cr_and_lone_lf_are_kept", "a\rb\nc", "a\rb\nc"},
                    TextCase{"cr_cr_lf", "a\r\r\nb", "a\r\nb"},
                    TextCase{"crlf_then_lf", "a\r\n\nb", "a\n\nb"},
                    TextCase{"lf_cr", "a\n\rb", "a\n\rb"},
                    TextCase{"byte_1a_ends_the_input", "uno\x1A" "due\r\n", "uno"},
                    TextCase{"byte_1a_between_cr_and_lf", "a\r\x1A\nb", "a\r"},
                    TextCase{"byte_1a_first", "\x1A" "abc", ""},
                    TextCase{"cr_at_the_end", "a\r", "a\r"},
                    TextCase{"nul_and_high_bytes", std::string("a\0\xFF\r\n", 5), std::string("a\0\xFF\n", 4)}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// What a read ends with is handed over with it, a CR included: the program
// never waits for the next byte to know what a read holds.
TEST(TextRule, ACrEndingAReadIsHandedOverWithIt)
{
    RegolaTesto regola;
    std::string read = "2\r";
    EXPECT_EQ(regola.applica(read.data(), read.size()), 2u);
    EXPECT_EQ(read, "2\r");
    read = "\nuno";
    ASSERT_EQ(regola.applica(read.data(), read.size()), 3u);
    EXPECT_EQ(read.substr(0, 3), "uno");
}

// After the byte 1A nothing more is input, whatever later reads bring.
TEST(TextRule, NothingIsKeptAfterTheByte1A)
{
    RegolaTesto regola;
    std::string read = "a\x1A";
    EXPECT_EQ(regola.applica(read.data(), read.size()), 1u);
    EXPECT_TRUE(regola.finita);
    read = "more\r\n";
    EXPECT_EQ(regola.applica(read.data(), read.size()), 0u);
}

}  // namespace
