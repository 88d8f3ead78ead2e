// Standard input and output through the C runtime's descriptors, in text
// mode: CR LF and a lone LF both end a line on input, Ctrl+Z at a console ends
// the input, and every LF written goes out as CR LF.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sistema.h"

namespace {

constexpr int ingresso = 0;
constexpr int uscita = 1;
constexpr std::size_t pezzo_massimo = INT_MAX / 2;

// Input from a file or a pipe is first read in binary mode: it may be UTF-16
// (flussi.cpp converts it), which text mode would break, ending it at a byte
// 1A inside a letter and dropping a byte 0D before a byte 0A. UTF-16 goes on
// in binary mode; any other input goes on in text mode, and the bytes read
// before that are given text mode's rules here.
enum class Lettura { da_decidere, testo, utf16, finita };
Lettura lettura = Lettura::da_decidere;

bool e_console()
{
    DWORD modo = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo) != 0;
}
const bool ingresso_console = e_console();

int leggi(char* dati, std::size_t quanti)
{
    const int letti = ::_read(ingresso, dati, static_cast<unsigned>(std::min(quanti, pezzo_massimo)));
    if (letti < 0)
        termina_per_errore("standard input");
    return letti;
}

// Text mode's rules on bytes read in binary mode: CR LF is a LF, and a byte
// 1A ends the input.
std::size_t come_testo(char* dati, std::size_t letti)
{
    std::size_t tenuti = 0;
    for (std::size_t i = 0; i < letti; ++i) {
        if (dati[i] == '\x1A') {
            lettura = Lettura::finita;
            break;
        }
        if (dati[i] == '\r' && i + 1 < letti && dati[i + 1] == '\n')
            continue;
        dati[tenuti++] = dati[i];
    }
    return tenuti;
}

// Decides on the first bytes; a first read of a single FF or FE, half of a
// mark, leaves the decision to the next byte.
std::size_t prima_lettura(char* dati, std::size_t quanti)
{
    static int meta_segno = -1;
    if (ingresso_console) {
        lettura = Lettura::testo;
        return static_cast<std::size_t>(leggi(dati, quanti));
    }
    ::_setmode(ingresso, _O_BINARY);
    const auto letti = static_cast<std::size_t>(leggi(dati, quanti));
    const auto byte = [&](std::size_t i) { return i < letti ? static_cast<unsigned char>(dati[i]) : -1; };
    const int primo = meta_segno >= 0 ? meta_segno : byte(0);
    const int secondo = meta_segno >= 0 ? byte(0) : byte(1);
    if (primo == 0xFF || primo == 0xFE) {
        if (secondo == (primo ^ 0x01)) {  // FF FE or FE FF
            lettura = Lettura::utf16;
            return letti;
        }
        if (secondo < 0 && letti > 0) {
            meta_segno = primo;
            return letti;
        }
    }
    lettura = Lettura::testo;
    ::_setmode(ingresso, _O_TEXT);
    return come_testo(dati, letti);
}

}  // namespace

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    switch (lettura) {
    case Lettura::finita:
        return 0;
    case Lettura::da_decidere:
        return prima_lettura(dati, quanti);
    case Lettura::testo:
    case Lettura::utf16:
        break;
    }
    return static_cast<std::size_t>(leggi(dati, quanti));
}

bool ingresso_da_tastiera()
{
    return ingresso_console;
}

void scrivi_uscita(const char* dati, std::size_t quanti)
{
    while (quanti > 0) {
        const int scritti = ::_write(uscita, dati, static_cast<unsigned>(std::min(quanti, pezzo_massimo)));
        if (scritti <= 0)
            termina_per_errore("standard output");
        dati += scritti;
        quanti -= static_cast<std::size_t>(scritti);
    }
}

void termina_per_errore(const char* flusso)
{
    const int errore = errno;
    std::fprintf(stderr, "voci: %s: %s\n", flusso, std::strerror(errore));
    std::_Exit(1);
}
