// Standard input and output on POSIX, through read(2) and write(2), on
// descriptors that may have been left non-blocking; and the input's encoding.

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lettura.h"
#include "sistema.h"
#include "terminale.h"

namespace {

bool da_attendere(int errore)
{
    return errore == EAGAIN || errore == EWOULDBLOCK;
}

int attendi_con_select(int fd, short evento, int attesa_ms)
{
    fd_set pronti;
    FD_ZERO(&pronti);
    FD_SET(fd, &pronti);
    timeval limite{attesa_ms / 1000, (attesa_ms % 1000) * 1000};
    return ::select(fd + 1, evento == POLLIN ? &pronti : nullptr, evento == POLLOUT ? &pronti : nullptr, nullptr,
                    attesa_ms < 0 ? nullptr : &limite);
}

// Once: >0 ready, 0 not within the wait, -1 failed. macOS's poll(2) does not
// support devices and answers POLLNVAL at once for a terminal; select() waits
// on one there as everywhere, if the descriptor is below FD_SETSIZE. Above,
// no wait can be made: a failure, as select() itself would say, rather than a
// "ready" that the caller would meet again and again.
int attendi(int fd, short evento, int attesa_ms)
{
    pollfd attesa{fd, evento, 0};
    const int pronti = ::poll(&attesa, 1, attesa_ms);
    if (pronti != 1 || (attesa.revents & POLLNVAL) == 0)
        return pronti;
    if (fd >= 0 && fd < FD_SETSIZE)
        return attendi_con_select(fd, evento, attesa_ms);
    errno = EINVAL;
    return -1;
}

// As long as it takes; false when the wait itself failed (errno says why):
// asked again, a failed wait would fail again, and the caller would spin.
bool attendi_pronto(int fd, short evento)
{
    for (;;) {
        if (attendi(fd, evento, -1) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

ssize_t scrivi_descrittore(int fd, const void* dati, std::size_t quanti)
{
    for (;;) {
        const ssize_t scritti = ::write(fd, dati, quanti);
        if (scritti >= 0 || (errno != EINTR && !da_attendere(errno)))
            return scritti;
        if (errno != EINTR && !attendi_pronto(fd, POLLOUT))
            return -1;
    }
}

}  // namespace

ssize_t leggi_descrittore(int fd, void* dati, std::size_t quanti)
{
    for (;;) {
        const ssize_t letti = ::read(fd, dati, quanti);
        if (letti >= 0 || (errno != EINTR && !da_attendere(errno)))
            return letti;
        if (errno != EINTR && !attendi_pronto(fd, POLLIN))
            return -1;
    }
}

int attendi_ingresso(int fd, int attesa_ms)
{
    int pronti;
    do
        pronti = attendi(fd, POLLIN, attesa_ms);
    while (pronti < 0 && errno == EINTR);
    return pronti > 0 ? 1 : pronti;
}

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
        if (scritti <= 0) {
            // Nothing written and nothing said why: the next write would do
            // no better.
            if (scritti == 0)
                errno = EIO;
            termina_per_errore("standard output");
        }
        dati += scritti;
        quanti -= static_cast<std::size_t>(scritti);
    }
}

bool ingresso_da_tastiera()
{
    return ingresso_da_terminale();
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

// POSIX terminals, files and pipes: UTF-8, whatever the locale says, as
// current editors and terminals write it.
const Codifica& codifica_ingresso()
{
    static const Codifica utf8;
    return utf8;
}
