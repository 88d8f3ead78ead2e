// Standard input and output through read(2) and write(2), on descriptors that
// may have been left non-blocking.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "descrittore_posix.h"
#include "sistema.h"
#include "terminale_posix.h"

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    const ssize_t letti = leggi_descrittore(STDIN_FILENO, dati, quanti);
    if (letti < 0)
        termina_per_errore("standard input");
    return static_cast<std::size_t>(letti);
}

void scrivi_uscita(const char* dati, std::size_t quanti)
{
    while (quanti > 0) {
        const ssize_t scritti = scrivi_descrittore(STDOUT_FILENO, dati, quanti);
        if (scritti < 0)
            termina_per_errore("standard output");
        dati += scritti;
        quanti -= static_cast<std::size_t>(scritti);
    }
}

void termina_per_errore(const char* flusso)
{
    const int errore = errno;
    esci_modo_tasto();
    char riga[256];
    const int lunghezza = std::snprintf(riga, sizeof riga, "voci: %s: %s\n", flusso, std::strerror(errore));
    if (lunghezza > 0 && static_cast<std::size_t>(lunghezza) < sizeof riga)
        static_cast<void>(::write(STDERR_FILENO, riga, static_cast<std::size_t>(lunghezza)));
    // Nothing else is written: the output that failed is what would be flushed.
    ::_exit(1);
}
