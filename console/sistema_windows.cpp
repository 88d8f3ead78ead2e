// Standard input and output through the C runtime's descriptors, in text
// mode: CR LF and a lone LF both end a line on input, Ctrl+Z at a console ends
// the input, and every LF written goes out as CR LF.

#include <io.h>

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

}  // namespace

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    const int letti = ::_read(ingresso, dati, static_cast<unsigned>(std::min(quanti, pezzo_massimo)));
    if (letti < 0)
        termina_per_errore("standard input");
    return static_cast<std::size_t>(letti);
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
