// Where a piece of output may end (console/windows/lettere.h): the text handed over in
// pieces, cut at every byte and a byte at a time, each piece ended at its last
// whole letter and the rest carried into the next, gives back the text, and
// no piece ever ends inside a letter.

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lettere.h"

namespace {

Codifica double_byte()
{
    Codifica codifica;
    codifica.tipo = Codifica::Tipo::byte_doppio;
    for (unsigned byte = 0x81; byte <= 0x9F; ++byte)  // code page 932's lead bytes
        codifica.iniziali[byte] = true;
    for (unsigned byte = 0xE0; byte <= 0xFC; ++byte)
        codifica.iniziali[byte] = true;
    return codifica;
}

Codifica single_byte()
{
    Codifica codifica;
    codifica.tipo = Codifica::Tipo::byte_singolo;
    return codifica;
}

struct LettersCase {
    const char* name;
    Codifica codifica;
    std::vector<std::string> letters;  // the text, a letter at a time

    friend void PrintTo(const LettersCase& c, std::ostream* out) { *out << c.name; }
};

class Pieces : public testing::TestWithParam<LettersCase> {};

// The bytes handed over for these reads, joined, each read a piece that
// follows the bytes carried from the last one. Each piece must end at the last
// letter that ends in it: a letter cut would come out as two wrong ones, and
// a whole letter held back would keep a prompt off the screen.
std::string handed_over(const std::vector<std::string>& reads, const Codifica& codifica,
                        const std::set<std::size_t>& letter_ends)
{
    std::string out, carried;
    for (const std::string& read : reads) {
        const std::string piece = carried + read;
        const std::size_t whole = lettere_complete(piece.data(), piece.size(), codifica);
        const std::size_t reached = out.size() + piece.size();
        out += piece.substr(0, whole);
        carried = piece.substr(whole);
        EXPECT_EQ(out.size(), *std::prev(letter_ends.upper_bound(reached)))
            << "a piece ends at byte " << out.size() << " of " << reads.size() << " reads";
    }
    return out + carried;
}

TEST_P(Pieces, EndOnlyAtTheEndOfALetter)
{
    const LettersCase& c = GetParam();
    std::string text;
    std::set<std::size_t> letter_ends = {0};
    for (const std::string& letter : c.letters)
        letter_ends.insert((text += letter).size());

    std::vector<std::vector<std::string>> ways = {{text}};
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        ways.push_back({text.substr(0, cut), text.substr(cut)});
    ways.emplace_back();
    for (const char byte : text)
        ways.back().emplace_back(1, byte);

    for (const auto& reads : ways)
        EXPECT_EQ(handed_over(reads, c.codifica, letter_ends), text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Pieces,
    testing::Values(
        LettersCase{"utf8", Codifica{}, {"c", "a", "\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "z"}},
        // Bytes that start no UTF-8 letter (C0 and C1, F5 to FF) are letters
        // of their own, as the word's cut takes them: none is held back.
        LettersCase{"utf8_stray_bytes", Codifica{}, {"a", "\x80", "\xB0", "\xC3\xA8", "\xFF", "\xF8", "b"}},
        LettersCase{"utf8_bytes_that_start_no_letter", Codifica{},
                    {"\xC0", "\x80", "\xC1", "\xBF", "\xF5", "\x80", "\xF6", "\xF7", "\xC3\xA8", "\xC0"}},
        // Hiragana a (82 A0), a trail byte that is also a lead byte (E0 E0),
        // and single bytes between them.
        LettersCase{"double_byte", double_byte(), {"a", "\x82\xA0", "\xE0\xE0", "b", "\xA6", "\x82\x40", "\n"}},
        LettersCase{"single_byte", single_byte(), {"c", "a", "\xE8", "\x8A", "\xC3", "\x82", "\xFF", "\n"}}),
    [](const testing::TestParamInfo<LettersCase>& info) { return std::string(info.param.name); });

}  // namespace
