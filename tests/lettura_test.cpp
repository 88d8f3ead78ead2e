// The reading rules on in-memory streams: what each read stores and what it
// leaves for the next one.

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "lettura.h"

namespace {

std::string rest_of(std::istream& in)
{
    in.clear();
    return {std::istreambuf_iterator<char>(in), {}};
}

// Code page 850, 437 or 1252: one byte is one letter.
Codifica single_byte()
{
    Codifica codifica;
    codifica.tipo = Codifica::Tipo::byte_singolo;
    return codifica;
}

// Code page 932: 0x81-0x9F and 0xE0-0xFC start a two-byte letter whose second
// byte may be any of 0x40-0xFC, a lead byte's value or ASCII included.
Codifica double_byte()
{
    Codifica codifica;
    codifica.tipo = Codifica::Tipo::byte_doppio;
    for (int byte = 0x81; byte <= 0xFC; ++byte)
        codifica.iniziali[byte] = byte <= 0x9F || byte >= 0xE0;
    return codifica;
}

std::string repeated(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

struct WordCase {
    const char* name;
    std::string input;
    std::string row;                 // what the row holds up to its NUL
    std::string rest;                // what the next read meets
    Codifica codifica = Codifica{};  // how the input makes letters of bytes: UTF-8 unless given

    friend void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }
};

class ReadWord : public testing::TestWithParam<WordCase> {};

TEST_P(ReadWord, StoresTheWordAndLeavesTheRest)
{
    const WordCase& c = GetParam();
    std::istringstream in(c.input);
    char row[30];
    std::fill(std::begin(row), std::end(row), '#');
    leggi_parola(in, row, c.codifica);
    const auto stored = std::string(row, std::find(std::begin(row), std::end(row), '\0'));
    ASSERT_NE(std::find(std::begin(row), std::end(row), '\0'), std::end(row)) << "row not NUL-terminated";
    EXPECT_EQ(stored, c.row);
    EXPECT_EQ(rest_of(in), c.rest);
}

const std::string a27(27, 'a');
const std::string a28(28, 'a');
const std::string a29(29, 'a');
const std::string b26(26, 'b');
// In code pages 850 and 437: e acute and e grave, one byte each, in the range
// of UTF-8's continuation bytes.
const std::string e_acute = "\x82";
const std::string e_grave = "\x8a";
// In code page 932: a hiragana letter, and one whose second byte is a backslash.
const std::string hiragana_a = "\x82\xa0";
const std::string kanji_table = "\x95\x5c";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWord,
    testing::Values(
        WordCase{"plain", "ciao mondo", "ciao", " mondo"},
        WordCase{"leading_white_space_skipped", " \t\r\n\v\fciao\n", "ciao", "\n"},
        WordCase{"word_at_end_of_input", "ciao", "ciao", ""},
        WordCase{"bytes_kept_as_typed", "CiAo\xff\x80!", "CiAo\xff\x80!", ""},
        WordCase{"nul_inside_a_word_ends_the_listed_text", std::string("ab\0cd e", 7), "ab", " e"},
        WordCase{"exactly_29_bytes", a29 + " x", a29, " x"}, WordCase{"30_bytes_cut", a29 + "b x", a29, " x"},
        WordCase{"long_word_dropped_to_its_end", a29 + std::string(500, 'b') + "\nx", a29, "\nx"},
        WordCase{"long_word_at_end_of_input", a29 + "bbbb", a29, ""},
        WordCase{"two_byte_letter_across_the_cut", a28 + "\xc3\xa8z y", a28, " y"},
        WordCase{"three_byte_letter_across_the_cut", a27 + "\xe2\x82\xac y", a27, " y"},
        WordCase{"four_byte_letter_across_the_cut", a27 + "\xf0\x9f\x98\x80 y", a27, " y"},
        WordCase{"letter_ending_at_the_cut", a27 + "\xc3\xa8z", a27 + "\xc3\xa8", ""},
        // A byte from 80 to BF that follows no lead byte is a letter of its
        // own: an "ANSI" file from Windows holds them as the euro sign, the
        // degree sign, guillemets... Only a letter the cut would split goes.
        WordCase{"stray_continuation_bytes_at_the_cut", a28 + "\x80\x80 x", a28 + "\x80", " x"},
        WordCase{"windows_1252_degree_signs", b26 + repeated("\xb0", 5) + "\nx", b26 + repeated("\xb0", 3),
                 "\nx"},
        WordCase{"stray_bytes_then_a_letter_across_the_cut", std::string(25, 'a') + "\x80\x80\xe2\x82\xac y",
                 std::string(25, 'a') + "\x80\x80", " y"},
        WordCase{"letter_then_a_stray_byte_at_the_cut", std::string(26, 'a') + "\xc3\xa8\x80\x80 y",
                 std::string(26, 'a') + "\xc3\xa8\x80", " y"},
        WordCase{"four_byte_letter_then_a_stray_byte_at_the_cut",
                 std::string(25, 'a') + "\xf0\x9f\x98\x80\x80\x80", std::string(25, 'a') + "\xf0\x9f\x98\x80",
                 ""},
        WordCase{"lead_byte_not_followed_by_its_letter_kept", a28 + "\xc3z y", a28 + "\xc3", " y"},
        WordCase{"unfinished_letter_at_the_cut_kept", a27 + "\xe2\x82z y", a27 + "\xe2\x82", " y"},
        // The bytes past the cut tell whether a letter is split: a lead byte
        // whose letter never comes whole (E2 82 then A, F0 9F 98 then A, or
        // the word's end) is part of no letter, and is kept like any other.
        WordCase{"unfinished_letter_across_the_cut_kept", a28 + "\xe2\x82\x41 y", a28 + "\xe2", " y"},
        WordCase{"unfinished_four_byte_letter_across_the_cut_kept", a27 + "\xf0\x9f\x98\x41 y",
                 a27 + "\xf0\x9f", " y"},
        WordCase{"lead_byte_before_the_word_ends_kept", a28 + "\xe2\x82 y", a28 + "\xe2", " y"},
        WordCase{"lead_byte_before_the_input_ends_kept", a27 + "\xf0\x9f\x98", a27 + "\xf0\x9f", ""},
        // A whole letter that the cut would split goes, however many of its
        // bytes lie past the cut.
        WordCase{"four_byte_letter_with_three_bytes_past_the_cut", a28 + "\xf0\x9f\x98\x80 y", a28, " y"},
        WordCase{"four_byte_letter_with_one_byte_past_the_cut", std::string(26, 'a') + "\xf0\x9f\x98\x80 y",
                 std::string(26, 'a'), " y"},
        WordCase{"byte_that_starts_no_letter_then_a_stray_byte", a28 + "\xff\x80 y", a28 + "\xff", " y"},
        // C0, C1 and F5 to FF start no UTF-8 letter: each is a letter of its own.
        WordCase{"byte_c0_then_a_stray_byte", a28 + "\xc0\x80 y", a28 + "\xc0", " y"},
        WordCase{"byte_f5_then_stray_bytes", a27 + "\xf5\x80\x80 y", a27 + "\xf5\x80", " y"},
        WordCase{"five_stray_bytes_across_the_cut", a27 + repeated("\x80", 5), a27 + "\x80\x80", ""},
        // E0, ED, F0 and F4 start a letter only with a second byte from part of
        // 80-BF: E0 80 (a Windows-1252 file's "a grave, euro") is no letter
        // of UTF-8, so the cut splits none there.
        WordCase{"windows_1252_a_grave_then_euro_signs", a27 + "\xe0\x80\x80 y", a27 + "\xe0\x80", " y"},
        WordCase{"lead_e0_at_the_cut_before_a_byte_it_cannot_take", a28 + "\xe0\x80 y", a28 + "\xe0", " y"},
        WordCase{"lead_ed_before_a_surrogate_half", a27 + "\xed\xa0\x80 y", a27 + "\xed\xa0", " y"},
        WordCase{"lead_f0_before_an_overlong_form", std::string(26, 'a') + "\xf0\x80\x80\x80 y",
                 std::string(26, 'a') + "\xf0\x80\x80", " y"},
        WordCase{"lead_f4_beyond_the_last_letter", a27 + "\xf4\x90\x80\x80 y", a27 + "\xf4\x90", " y"},
        WordCase{"lead_e0_with_a_second_byte_it_takes_is_cut", a27 + "\xe0\xa0\x80 y", a27, " y"},
        WordCase{"lead_f4_with_a_second_byte_it_takes_is_cut", a27 + "\xf4\x8f\xbf\xbf y", a27, " y"},
        WordCase{"single_byte_letter_in_the_last_byte", a28 + e_acute + "z y", a28 + e_acute, " y",
                 single_byte()},
        WordCase{"single_byte_letter_after_29_letters", a29 + e_acute + " y", a29, " y", single_byte()},
        WordCase{"single_byte_letters_that_fit_all_kept", b26 + repeated(e_grave, 4) + "\nx",
                 b26 + repeated(e_grave, 3), "\nx", single_byte()},
        WordCase{"single_byte_cut_at_29_bytes_whatever_they_are", a27 + "\xc3\xa8\xc3\xa8", a27 + "\xc3\xa8",
                 "", single_byte()},
        WordCase{"double_byte_letter_across_the_cut", a28 + hiragana_a + " y", a28, " y", double_byte()},
        WordCase{"double_byte_letter_ending_at_the_cut", a27 + hiragana_a + "z y", a27 + hiragana_a, " y",
                 double_byte()},
        WordCase{"double_byte_second_half_in_ascii_range", "a" + repeated(kanji_table, 15),
                 "a" + repeated(kanji_table, 14), "", double_byte()},
        WordCase{"double_byte_second_half_with_a_lead_byte_value", "aa" + repeated("\x81\x81", 14),
                 "aa" + repeated("\x81\x81", 13), "", double_byte()},
        WordCase{"double_byte_pairs_counted_from_the_start", "a" + repeated("\x81\x81", 14) + "xy",
                 "a" + repeated("\x81\x81", 14), "", double_byte()},
        WordCase{"double_byte_single_byte_letters", a28 + "\xb1\xb1\xb1", a28 + "\xb1", "", double_byte()},
        WordCase{"double_byte_lead_byte_alone_at_the_end_kept", a27 + "\x82", a27 + "\x82", "",
                 double_byte()}),
    [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST(ReadWord, NoWordLeftLeavesTheRowUntouched)
{
    for (const std::string input : {"", "   \n\t"}) {
        std::istringstream in(input);
        char row[30] = "prima";
        leggi_parola(in, row, Codifica{});
        EXPECT_STREQ(row, "prima");
        EXPECT_TRUE(in.fail());
    }
}

// A row narrower than the longest letter (the table's width is the student's
// to change): the cut looks back only inside the row.
TEST(ReadWord, ARowOfFourBytesHoldsThreeStrayBytes)
{
    std::istringstream in("\x80\x80\x80\x80\x80 x");
    char row[4];
    leggi_parola(in, row, Codifica{});
    EXPECT_EQ(std::string(row, 3), "\x80\x80\x80");
    EXPECT_EQ(row[3], '\0');
    EXPECT_EQ(rest_of(in), " x");
}

TEST(ReadWord, ConsecutiveWordsFillConsecutiveRows)
{
    std::istringstream in(a29 + "xyz\n\nsecondo");
    char rows[2][30] = {};
    leggi_parola(in, rows[0], Codifica{});
    leggi_parola(in, rows[1], Codifica{});
    EXPECT_EQ(std::string(rows[0]), a29);
    EXPECT_STREQ(rows[1], "secondo");
}

struct CountCase {
    const char* name;
    std::string input;
    Esito esito;
    int numero;  // meaningful when a count was read
    std::string rest;

    friend void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }
};

class ReadCount : public testing::TestWithParam<CountCase> {};

TEST_P(ReadCount, ReadsDropsOrEnds)
{
    const CountCase& c = GetParam();
    std::istringstream in(c.input);
    int numero = 42;
    EXPECT_EQ(leggi_numero(in, numero), c.esito);
    if (c.esito == Esito::letto) {
        EXPECT_EQ(numero, c.numero);
    }
    if (c.esito != Esito::finito) {
        EXPECT_FALSE(in.fail()) << "the stream must be usable for the next read";
    }
    EXPECT_EQ(rest_of(in), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCount,
    testing::Values(CountCase{"plain", "3\nx", Esito::letto, 3, "\nx"},
                    CountCase{"blank_lines_first", "\n \n\t 2 ", Esito::letto, 2, " "},
                    CountCase{"signs_and_zeros", "+007", Esito::letto, 7, ""},
                    CountCase{"negative", "-4\n", Esito::letto, -4, "\n"},
                    CountCase{"letters_after_digits_stay", "3abc\n", Esito::letto, 3, "abc\n"},
                    CountCase{"int_max", "2147483647\n", Esito::letto, INT_MAX, "\n"},
                    CountCase{"beyond_int", "2147483648\n", Esito::letto, INT_MAX, "\n"},
                    CountCase{"far_beyond_int", std::string(1000, '9') + " x", Esito::letto, INT_MAX, " x"},
                    CountCase{"below_int", "-2147483649\n", Esito::letto, INT_MIN, "\n"},
                    CountCase{"beyond_int_at_end_of_input", "99999999999", Esito::letto, INT_MAX, ""},
                    CountCase{"word_dropped_through_its_line", "tre 4\n5", Esito::scartato, 0, "5"},
                    // Lines ended by a lone CR, as some older editors save them.
                    CountCase{"word_dropped_through_a_lone_cr", "tre 4\r5\rn\r", Esito::scartato, 0,
                              "5\rn\r"},
                    CountCase{"letter_then_digit", "x3\n", Esito::scartato, 0, ""},
                    CountCase{"lone_minus", "-\n1", Esito::scartato, 0, "1"},
                    CountCase{"not_a_number_without_line_feed", "abc", Esito::scartato, 0, ""},
                    CountCase{"empty_input", "", Esito::finito, 0, ""},
                    CountCase{"only_white_space", " \n\n\t", Esito::finito, 0, ""},
                    CountCase{"sign_then_end_of_input", "-", Esito::finito, 0, ""}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// A terminal delivers more input after an end of input, so the end must stay
// recorded on the stream, in range or not.
TEST(ReadCount, CountRunningIntoTheEndOfInputKeepsTheEnd)
{
    for (const std::string input : {"5", "99999999999", "-99999999999"}) {
        std::istringstream in(input);
        int numero = 0;
        EXPECT_EQ(leggi_numero(in, numero), Esito::letto) << input;
        EXPECT_TRUE(in.eof()) << input;
        char row[30] = "prima";
        leggi_parola(in, row, Codifica{});
        EXPECT_STREQ(row, "prima") << input;
    }
}

}  // namespace
