#include "lettura.h"

#include <istream>
#include <locale>

namespace {

// Longest UTF-8 sequence is 4 bytes, so a cut is at most 3 bytes inside one.
constexpr int passi_indietro = 3;

// How many bytes of a word cut after n bytes form whole letters. escluso is the
// first byte left out; a_meta tells that the last byte kept starts a two-byte
// letter.
std::size_t lettere_intere(const char* riga, std::size_t n, unsigned char escluso, bool a_meta,
                           const Codifica& codifica)
{
    switch (codifica.tipo) {
    case Codifica::Tipo::utf8:
        for (int i = 0; i < passi_indietro && n > 0 && continuazione_utf8(escluso); ++i)
            escluso = static_cast<unsigned char>(riga[--n]);
        return n;
    case Codifica::Tipo::byte_doppio:
        return a_meta ? n - 1 : n;
    case Codifica::Tipo::byte_singolo:
        break;
    }
    return n;
}

// Drops the rest of the line and its end. Not in.ignore(..., '\n'): a file
// whose lines end in a lone CR, as some older editors save them, has no line
// feed, and the whole of it would go.
void salta_riga(std::istream& in)
{
    std::streambuf& sorgente = *in.rdbuf();
    for (int c = sorgente.sbumpc(); c != '\n' && c != '\r'; c = sorgente.sbumpc()) {
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return;
        }
    }
}

}  // namespace

Esito leggi_numero(std::istream& in, int& numero)
{
    // A failed conversion stores 0 and an out-of-range one INT_MAX or INT_MIN;
    // starting from 0 also covers the input ending before any digit.
    numero = 0;
    if (in >> numero)
        return Esito::letto;
    if (numero != 0) {
        // Out of range, yet a count. Only the failure is cleared: input that
        // ended right after the digits (Ctrl+D at a terminal) has still ended,
        // and the next read must not wait for more.
        in.clear(in.rdstate() & std::ios::eofbit);
        return Esito::letto;
    }
    if (in.eof())
        return Esito::finito;
    in.clear();
    salta_riga(in);
    return Esito::scartato;
}

void leggi_parola(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
{
    const std::istream::sentry pronto(in);  // skips the leading white space
    if (!pronto || dimensione == 0)
        return;

    const auto& tipi = std::use_facet<std::ctype<char>>(in.getloc());
    auto spazio = [&](int c) {
        return c == std::char_traits<char>::eof() || tipi.is(std::ctype_base::space, static_cast<char>(c));
    };

    std::streambuf& sorgente = *in.rdbuf();
    const std::size_t capienza = dimensione - 1;
    std::size_t n = 0;
    bool a_meta = false;
    int c = sorgente.sgetc();
    for (; !spazio(c) && n < capienza; c = sorgente.snextc()) {
        riga[n++] = static_cast<char>(c);
        // The byte after a lead byte is its second half, whatever its value.
        a_meta = !a_meta && codifica.iniziali[static_cast<unsigned char>(c)];
    }

    if (!spazio(c)) {
        n = lettere_intere(riga, n, static_cast<unsigned char>(c), a_meta, codifica);
        while (!spazio(c))
            c = sorgente.snextc();
    }
    riga[n] = '\0';
    if (c == std::char_traits<char>::eof())
        in.setstate(std::ios::eofbit);
}
