// Standard input and output through read(2) and write(2). An interrupted call
// is made again; a descriptor left non-blocking by whoever started the program
// is waited on until it is ready, so nothing is lost or taken for the end.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sistema.h"
#include "terminale_posix.h"

namespace {

void attendi_pronto(int fd, short evento)
{
    pollfd attesa{fd, evento, 0};
    while (::poll(&attesa, 1, -1) < 0 && errno == EINTR) {
    }
}

bool da_attendere(int errore)
{
    return errore == EAGAIN || errore == EWOULDBLOCK;
}

}  // namespace

std::size_t leggi_ingresso(char* dati, std::size_t quanti)
{
    for (;;) {
        const ssize_t letti = ::read(STDIN_FILENO, dati, quanti);
        if (letti >= 0)
            return static_cast<std::size_t>(letti);
        if (da_attendere(errno))
            attendi_pronto(STDIN_FILENO, POLLIN);
        else if (errno != EINTR)
            termina_per_errore("standard input");
    }
}

void scrivi_uscita(const char* dati, std::size_t quanti)
{
    while (quanti > 0) {
        const ssize_t scritti = ::write(STDOUT_FILENO, dati, quanti);
        if (scritti >= 0) {
            dati += scritti;
            quanti -= static_cast<std::size_t>(scritti);
        } else if (da_attendere(errno)) {
            attendi_pronto(STDOUT_FILENO, POLLOUT);
        } else if (errno != EINTR) {
            termina_per_errore("standard output");
        }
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
