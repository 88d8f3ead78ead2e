// Answers saved as UTF-16 are read as the text they hold, converted to UTF-8:
// the converter on its own, cut into pieces at every byte, and the program
// reading such a file through a pipe that hands it over in awkward pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "screens.h"
#include "utf16.h"

namespace {

using namespace std::chrono_literals;
namespace screens = support::screens;

constexpr auto limit = 20s;
const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD

// UTF-16 of the given units, in either byte order.
std::string units(const std::vector<unsigned>& text, bool big_endian)
{
    std::string bytes;
    for (const unsigned unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

// The converter fed with these pieces, each with room for at most `room`
// bytes of output at a time, then closed.
std::string converted(const std::vector<std::string>& pieces, bool big_endian, std::size_t room = 4096)
{
    DaUtf16 converter;
    converter.big_endian = big_endian;
    std::string out;
    std::vector<char> buffer(room);
    for (const std::string& piece : pieces) {
        const char* from = piece.data();
        const char* const end = from + piece.size();
        while (from != end) {
            const std::size_t written = converter.converti(from, end, buffer.data(), buffer.size());
            EXPECT_LE(written, room);
            out.append(buffer.data(), written);
        }
    }
    char rest[DaUtf16::spazio_minimo];
    out.append(rest, converter.chiudi(rest));
    return out;
}

struct ConversionCase {
    const char* name;
    std::vector<unsigned> units;  // the text, as UTF-16 units
    std::string extra;            // raw bytes after the units
    std::string utf8;             // what it reads as

    friend void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }
};

class Conversion : public testing::TestWithParam<std::tuple<ConversionCase, bool>> {};

// Whole, cut in two at every byte, byte by byte, and with the least room.
TEST_P(Conversion, GivesTheSameTextHoweverTheInputIsCut)
{
    const auto& [c, big_endian] = GetParam();
    const std::string bytes = units(c.units, big_endian) + c.extra;
    EXPECT_EQ(converted({bytes}, big_endian), c.utf8);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        EXPECT_EQ(converted({bytes.substr(0, cut), bytes.substr(cut)}, big_endian), c.utf8) << "cut at " << cut;
    std::vector<std::string> single_bytes;
    for (const char byte : bytes)
        single_bytes.emplace_back(1, byte);
    EXPECT_EQ(converted(single_bytes, big_endian), c.utf8);
    EXPECT_EQ(converted({bytes}, big_endian, DaUtf16::spazio_minimo), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    testing::Combine(
        testing::Values(
            ConversionCase{"ascii_with_crlf", {'2', '\r', '\n', 'n'}, "", "2\r\nn"},
            ConversionCase{"two_byte_letters", {0xE8, 0xE0, 0x10D}, "", "\xC3\xA8\xC3\xA0\xC4\x8D"},
            ConversionCase{"three_byte_letters", {0x20AC, 0x4E2D, 0xFFFF}, "",
                           "\xE2\x82\xAC\xE4\xB8\xAD\xEF\xBF\xBF"},
            ConversionCase{"byte_0x1a_and_0x0d0a_inside_units", {0x41A, 0x0A0D, 0x0D0A}, "",
                           "\xD0\x9A\xE0\xA8\x8D\xE0\xB4\x8A"},
            ConversionCase{"surrogate_pair", {'a', 0xD83D, 0xDE00, 'b'}, "", "a\xF0\x9F\x98\x80" "b"},
            ConversionCase{"highest_letter", {0xDBFF, 0xDFFF}, "", "\xF4\x8F\xBF\xBF"},
            ConversionCase{"nul_unit", {'a', 0, 'b'}, "", std::string("a\0b", 3)},
            ConversionCase{"mark_later_is_kept", {'a', 0xFEFF}, "", "a\xEF\xBB\xBF"},
            ConversionCase{"low_surrogate_alone", {'a', 0xDE00, 'b'}, "", "a" + replacement + "b"},
            ConversionCase{"high_surrogate_then_letter", {0xD83D, 'b'}, "", replacement + "b"},
            ConversionCase{"two_high_surrogates_then_low", {0xD83D, 0xD83D, 0xDE00}, "",
                           replacement + "\xF0\x9F\x98\x80"},
            ConversionCase{"high_surrogate_at_the_end", {'a', 0xD83D}, "", "a" + replacement},
            ConversionCase{"odd_byte_at_the_end", {'a'}, "x", "a" + replacement},
            ConversionCase{"high_surrogate_and_odd_byte_at_the_end", {0xD83D}, "x", replacement + replacement},
            ConversionCase{"nothing", {}, "", ""}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<ConversionCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_be" : "_le");
    });

std::string utf16_file(const std::string& utf8_ascii_text, bool big_endian)
{
    std::vector<unsigned> text;
    for (const char c : utf8_ascii_text)
        text.push_back(static_cast<unsigned char>(c));
    return (big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + units(text, big_endian);
}

// Every read the program makes takes one piece: the mark, a unit and the
// surrogate pair of a letter are each cut between two reads.
TEST(Utf16Answers, AreReadAsTheirTextWhenEveryReadTakesAnAwkwardPiece)
{
    for (const bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big endian" : "little endian");
        const std::string file = utf16_file("1\r\n", big_endian) + units({0xD83D, 0xDE00, '\r', '\n', 'n'}, big_endian);
        // FF | FE 1 half | rest of 1, CR, LF, high surrogate half | the rest of the pair | CR LF n
        const std::vector<std::string> pieces = {file.substr(0, 1), file.substr(1, 2), file.substr(3, 6),
                                                 file.substr(9, 3), file.substr(12)};
        support::Dialogue voci({VOCI_PATH});
        long waited = -1;
        for (const std::string& piece : pieces) {
            ASSERT_TRUE(support::wait_until_reading_stdin(voci.pid(), limit, waited)) << support::escaped(voci.output());
            waited = support::times_waited(voci.pid());
            voci.send(piece);
        }
        voci.close_input();
        const support::Outcome outcome = voci.finish(limit);
        ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
        EXPECT_EQ(outcome.out, screens::pass({"\xF0\x9F\x98\x80"}) + "\f" + screens::closing)
            << support::first_difference(screens::pass({"\xF0\x9F\x98\x80"}) + "\f" + screens::closing, outcome.out);
    }
}

// Text that grows by half once converted, well beyond one buffer: a word of
// 40000 euro signs, cut to the 9 whole letters that fit in a row.
TEST(Utf16Answers, ALongFileIsConvertedAcrossManyBuffers)
{
    std::vector<unsigned> text = {'1', '\r', '\n'};
    text.insert(text.end(), 40000, 0x20AC);
    for (const unsigned c : std::string("\r\nn\r\n"))
        text.push_back(c);
    const std::string file = "\xFF\xFE" + units(text, false);
    const support::Outcome outcome = support::run_with_input({VOCI_PATH}, file, limit);
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.describe();
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "\xE2\x82\xAC";
    EXPECT_EQ(outcome.out, screens::pass({nine}) + "\f" + screens::closing);
}

}  // namespace
