// Standard input and output through the C runtime's descriptors.
//
// A console is read in text mode: the C runtime makes CR LF a line end and
// Ctrl+Z Enter the end of the input. A file or a pipe is read in binary mode
// throughout: it may hold UTF-16 (flussi.cpp converts it), which text mode
// would break, ending it at a byte 1A inside a letter and dropping a byte 0D
// before a byte 0A; any other input is given the text rule of testo.h here.
//
// Output to a file or a pipe is in text mode: every LF goes out as CR LF. At a
// console the text is handed over as UTF-16, decoded from the code page the
// input's letters came in (windows/codifica.cpp): the bytes of a word are the
// input's, and written as bytes they would be read in the console's output
// code page, where the two bytes of an accented letter in UTF-8 are two other
// letters.

#include <fcntl.h>
#include <io.h>
#define NOMINMAX  // else MSVC's windows.h makes min a macro, and std::min below fails to compile
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lettere.h"
#include "sistema.h"
#include "testo.h"

namespace {

constexpr int ingresso = 0;
constexpr int uscita = 1;
constexpr std::size_t pezzo_massimo = INT_MAX / 2;

// Only a console handle has a console mode; the NUL device, a file or a pipe
// has none.
bool e_console(DWORD flusso)
{
    DWORD modo = 0;
    return ::GetConsoleMode(::GetStdHandle(flusso), &modo) != 0;
}

// Decided on the first bytes of a file or a pipe: UTF-16 after its mark, text
// otherwise.
enum class Lettura { da_decidere, testo, utf16 };
Lettura lettura = Lettura::da_decidere;
RegolaTesto regola;

// Ends the program for the failure of a call on the named stream: errno says
// it in the words every platform uses, and the code Windows gave, when the
// call reached Windows, says which failure it was (the C runtime turns many
// of them into EINVAL).
[[noreturn]] void termina(const char* flusso, unsigned long codice)
{
    const int errore = errno;
    if (codice == 0)
        std::fprintf(stderr, "voci: %s: %s\n", flusso, std::strerror(errore));
    else
        std::fprintf(stderr, "voci: %s: %s (Windows error %lu)\n", flusso, std::strerror(errore), codice);
    std::_Exit(1);
}

// The C runtime puts in _doserrno the code of a failed call it made to
// Windows, and leaves it alone when it fails before making one: cleared first,
// it then names no stale failure.
int leggi(char* dati, std::size_t quanti)
{
    _doserrno = 0;
    const int letti = ::_read(ingresso, dati, static_cast<unsigned>(std::min(quanti, pezzo_massimo)));
    if (letti < 0)
        termina("standard input", _doserrno);
    return letti;
}

// A first read of a single FF or FE, half of a mark, leaves the decision to
// the next byte.
std::size_t prima_lettura(char* dati, std::size_t quanti)
{
    static int meta_segno = -1;
    if (ingresso_da_tastiera()) {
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
    return regola.applica(dati, letti);
}

// Reads until some bytes are kept or the input ends: a read may keep none (it
// brought only the LF of a CR LF cut between two reads).
std::size_t leggi_testo(char* dati, std::size_t quanti)
{
    if (ingresso_da_tastiera())
        return static_cast<std::size_t>(leggi(dati, quanti));
    for (;;) {
        if (regola.finita)
            return 0;
        const auto letti = static_cast<std::size_t>(leggi(dati, quanti));
        const std::size_t tenuti = regola.applica(dati, letti);
        if (tenuti > 0 || letti == 0)
            return tenuti;
    }
}

// The console's wide output, in slices that each fit on the stack.
constexpr std::size_t fetta = 4096;

void scrivi_console(const wchar_t* testo, std::size_t quanti)
{
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (quanti > 0) {
        DWORD scritti = 0;
        if (::WriteConsoleW(console, testo, static_cast<DWORD>(quanti), &scritti, nullptr) == 0 || scritti == 0) {
            errno = EIO;
            termina("standard output", ::GetLastError());
        }
        testo += scritti;
        quanti -= scritti;
    }
}

// The first bytes of a letter cut at the end of the last piece: at most 3 of
// UTF-8, 1 of a double-byte code page.
char sospesi[4];
std::size_t quanti_sospesi = 0;

// Converts the bytes a slice at a time, each slice led by the bytes held from
// the last one and ended at the last whole letter.
void scrivi_a_console(const char* dati, std::size_t quanti)
{
    const UINT pagina = pagina_ingresso();
    char pezzo[fetta + sizeof sospesi];
    while (quanti > 0) {
        std::memcpy(pezzo, sospesi, quanti_sospesi);
        const std::size_t presi = std::min(quanti, fetta);
        std::memcpy(pezzo + quanti_sospesi, dati, presi);
        dati += presi;
        quanti -= presi;
        const std::size_t lunghezza = quanti_sospesi + presi;
        const std::size_t interi = lettere_complete(pezzo, lunghezza, codifica_ingresso());
        quanti_sospesi = lunghezza - interi;
        std::memcpy(sospesi, pezzo + interi, quanti_sospesi);

        wchar_t lettere[sizeof pezzo];
        const int convertite = interi == 0 ? 0
                                           : ::MultiByteToWideChar(pagina, 0, pezzo, static_cast<int>(interi),
                                                                   lettere, static_cast<int>(sizeof pezzo));
        // As text mode does for a file, each LF goes out as CR LF.
        wchar_t righe[2 * sizeof pezzo];
        std::size_t n = 0;
        for (int i = 0; i < convertite; ++i) {
            if (lettere[i] == L'\n')
                righe[n++] = L'\r';
            righe[n++] = lettere[i];
        }
        scrivi_console(righe, n);
    }
}

}  // namespace

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    switch (lettura) {
    case Lettura::da_decidere:
        return prima_lettura(dati, quanti);
    case Lettura::testo:
        return leggi_testo(dati, quanti);
    case Lettura::utf16:
        break;
    }
    return static_cast<std::size_t>(leggi(dati, quanti));
}

bool ingresso_da_tastiera()
{
    static const bool console = e_console(STD_INPUT_HANDLE);
    return console;
}

bool uscita_su_console()
{
    static const bool console = e_console(STD_OUTPUT_HANDLE);
    return console;
}

void scrivi_uscita(const char* dati, std::size_t quanti)
{
    if (uscita_su_console()) {
        scrivi_a_console(dati, quanti);
        return;
    }
    while (quanti > 0) {
        _doserrno = 0;
        const int scritti = ::_write(uscita, dati, static_cast<unsigned>(std::min(quanti, pezzo_massimo)));
        if (scritti <= 0)
            termina("standard output", _doserrno);
        dati += scritti;
        quanti -= static_cast<std::size_t>(scritti);
    }
}

void termina_per_errore(const char* flusso)
{
    termina(flusso, 0);
}

namespace {

// What the standard streams are, and the input's code page, are taken at
// start, as the console has them then, before a byte is read or written.
[[maybe_unused]] const bool al_via = (ingresso_da_tastiera(), uscita_su_console(), codifica_ingresso(), true);

}  // namespace
