// Standard input and output in a browser page. The page (web/pagina.js) holds
// the program's input, typed at its terminal or read from an answers file, and
// takes what the program writes. A read waits for the page without holding up
// the browser: compiled with Asyncify, the program's stack is put aside while
// the page awaits the next line, and taken up again when it comes.

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lettura.h"
#include "sistema.h"

namespace {

// Module.voci is the page's side of this run, handed to the module when the
// page starts it.

// The next bytes of input, at most quanti, copied to dati: how many, 0 at the
// end of the input, -1 if the answers file could not be read.
EM_ASYNC_JS(int, voci_leggi, (char* dati, int quanti), {
    const letti = await Module.voci.leggi(quanti);
    if (letti === null)
        return -1;
    HEAPU8.set(letti, dati);
    return letti.length;
});

// Bytes written: the page copies them before this returns.
EM_JS(void, voci_scrivi, (const char* dati, int quanti), {
    Module.voci.scrivi(HEAPU8.subarray(dati, dati + quanti));
});

// Whether this run reads the page's keyboard, or an answers file.
EM_JS(int, voci_da_tastiera, (), {
    return Module.voci.daTastiera ? 1 : 0;
});

// Whether the run was ended by Ctrl+C while the program waited.
EM_JS(int, voci_interrotta, (), {
    return Module.voci.interrotta ? 1 : 0;
});

EM_JS(void, voci_errore, (const char* riga), {
    Module.voci.errore(UTF8ToString(riga));
});

// Decided once: a run is started for its keyboard or its file, never both.
const bool da_tastiera = voci_da_tastiera() != 0;

constexpr std::size_t pezzo_massimo = std::size_t{1} << 20;

}  // namespace

void termina_se_interrotta();

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    const int letti = voci_leggi(dati, static_cast<int>(quanti < pezzo_massimo ? quanti : pezzo_massimo));
    if (letti < 0) {
        errno = EIO;
        termina_per_errore("standard input");
    }
    termina_se_interrotta();
    return static_cast<std::size_t>(letti);
}

void scrivi_uscita(const char* dati, std::size_t quanti)
{
    while (quanti > 0) {
        const std::size_t pezzo = quanti < pezzo_massimo ? quanti : pezzo_massimo;
        voci_scrivi(dati, static_cast<int>(pezzo));
        dati += pezzo;
        quanti -= pezzo;
    }
}

bool ingresso_da_tastiera()
{
    return da_tastiera;
}

// As an interrupt ends a program at a terminal: at the wait, with nothing
// more done, and the status a shell gives it.
void termina_se_interrotta()
{
    if (voci_interrotta())
        std::_Exit(128 + 2);
}

void termina_per_errore(const char* flusso)
{
    char riga[256] = "voci: ";
    std::strncat(riga, flusso, 100);
    std::strcat(riga, ": ");
    std::strncat(riga, std::strerror(errno), 100);
    voci_errore(riga);
    std::_Exit(1);
}

// The page hands over keys and files as UTF-8: what the keyboard typed is
// encoded so, and an answers file is read as its bytes.
const Codifica& codifica_ingresso()
{
    static const Codifica utf8;
    return utf8;
}
