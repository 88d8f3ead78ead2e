#include "lettura.h"

#include <istream>
#include <locale>

namespace {

// Se il secondo byte puo' seguire quel primo in un carattere UTF-8. Non tutti
// i byte da 80 a BF vanno bene: dopo E0, ED, F0 e F4 solo una parte, perche'
// gli altri darebbero codifiche piu' lunghe del necessario, meta' di un
// surrogato o un codice oltre U+10FFFF. In un file Windows-1252 (ANSI) E0 80
// e' "a accentata, euro": due caratteri, non uno.
bool secondo_valido(unsigned char primo, unsigned char secondo)
{
    switch (primo) {
    case 0xE0:
        return secondo >= 0xA0 && secondo <= 0xBF;
    case 0xED:
        return secondo >= 0x80 && secondo <= 0x9F;
    case 0xF0:
        return secondo >= 0x90 && secondo <= 0xBF;
    case 0xF4:
        return secondo >= 0x80 && secondo <= 0x8F;
    default:
        return continuazione_utf8(secondo);
    }
}

// Quanti dei primi n byte di una parola formano caratteri interi. dopo sono
// i byte della parola che seguono il taglio, quanti_dopo (al piu' tre);
// a_meta dice che l'ultimo byte tenuto apre un carattere di due byte.
std::size_t lettere_intere(const char* riga, std::size_t n, const unsigned char* dopo, std::size_t quanti_dopo,
                           bool a_meta, const Codifica& codifica)
{
    switch (codifica.tipo) {
    case Codifica::Tipo::utf8: {
        // Si torna indietro solo su un carattere intero che il taglio
        // spezzerebbe: comincia prima del taglio, e i byte che il suo primo
        // byte annuncia ci sono tutti, gli ultimi dopo il taglio. Un byte che
        // non fa parte di nessun carattere intero e' un carattere a se': un
        // byte da 80 a BF che non segue un primo byte (in Windows-1252 sono
        // l'euro, il grado, le virgolette basse...), o il primo byte di un
        // carattere che non arriva mai intero. Tornare indietro su questi
        // butterebbe via caratteri interi.
        if (quanti_dopo == 0 || !continuazione_utf8(dopo[0]))
            return n;
        // Si risale sui byte di continuazione prima del taglio, al piu' tre: il
        // byte che li precede e' il primo del carattere.
        std::size_t inizio = n;
        while (inizio > 0 && n - inizio < 3 &&
               continuazione_utf8(static_cast<unsigned char>(riga[inizio - 1])))
            --inizio;
        if (inizio == 0)
            return n;
        --inizio;
        const auto primo = static_cast<unsigned char>(riga[inizio]);
        const std::size_t prima = n - inizio;  // i suoi byte prima del taglio
        const auto annunciati = static_cast<std::size_t>(byte_annunciati(primo));
        if (prima >= annunciati || quanti_dopo < annunciati - prima)
            return n;
        for (std::size_t i = 0; i < annunciati - prima; ++i) {
            if (!continuazione_utf8(dopo[i]))
                return n;
        }
        const auto secondo = prima > 1 ? static_cast<unsigned char>(riga[inizio + 1]) : dopo[0];
        return secondo_valido(primo, secondo) ? inizio : n;
    }
    case Codifica::Tipo::byte_doppio:
        return a_meta ? n - 1 : n;
    case Codifica::Tipo::byte_singolo:
        break;
    }
    return n;
}

// Scarta il resto della riga di input e il suo a capo. Qui non si usa
// in.ignore(..., '\n'): alcuni editor meno recenti chiudono le righe con un CR
// da solo, senza line feed, e in un file cosi' verrebbe scartato tutto il
// resto del file.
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
    // Se la conversione fallisce, >> scrive 0; se il numero e' fuori dai
    // limiti, scrive INT_MAX o INT_MIN. Partire da 0 copre anche l'input che
    // finisce prima di una cifra.
    numero = 0;
    if (in >> numero)
        return Esito::letto;
    if (numero != 0) {
        // Fuori dai limiti, ma e' comunque un numero. Si toglie solo l'errore:
        // se l'input e' finito subito dopo le cifre (Ctrl+D a un terminale),
        // resta finito, e la lettura seguente non deve aspettare altro.
        in.clear(in.rdstate() & std::ios::eofbit);
        return Esito::letto;
    }
    if (in.eof())
        return Esito::finito;
    // Non era un numero. Dopo un errore lo stream resta in errore: ogni lettura
    // seguente fallisce subito, e la parola sbagliata resta nell'input. Senza
    // clear e salta_riga il titolo tornerebbe all'infinito, senza mai aspettare.
    in.clear();
    salta_riga(in);
    return Esito::scartato;
}

void leggi_parola(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
{
    const std::istream::sentry pronto(in);  // salta gli spazi iniziali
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
        // Il byte dopo un byte iniziale e' la sua seconda meta', qualunque valore abbia.
        a_meta = !a_meta && codifica.iniziali[static_cast<unsigned char>(c)];
    }

    if (!spazio(c)) {
        // Il resto della parola viene scartato, ma i suoi primi byte (al piu'
        // tre) dicono se il taglio spezza un carattere.
        unsigned char dopo[3] = {};
        std::size_t quanti_dopo = 0;
        for (; !spazio(c) && quanti_dopo < 3; c = sorgente.snextc())
            dopo[quanti_dopo++] = static_cast<unsigned char>(c);
        n = lettere_intere(riga, n, dopo, quanti_dopo, a_meta, codifica);
        while (!spazio(c))
            c = sorgente.snextc();
    }
    riga[n] = '\0';
    if (c == std::char_traits<char>::eof())
        in.setstate(std::ios::eofbit);
}
