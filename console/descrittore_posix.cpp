/*
 * Repeats read(2) and write(2) until one succeeds or really fails, sleeping in poll(2) while a
 * non-blocking descriptor is not ready.
 */
#include "descrittore_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool da_attendere(int errore)
{
    return errore == EAGAIN || errore == EWOULDBLOCK;
}

void attendi_pronto(int fd, short evento)
{
    pollfd attesa{fd, evento, 0};
    // Only an interrupted wait is repeated; revents goes unread, as the caller's next attempt
    // meets the descriptor's state itself.
    while (::poll(&attesa, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

ssize_t leggi_descrittore(int fd, void* dati, std::size_t quanti)
{
    for (;;) {
        const ssize_t letti = ::read(fd, dati, quanti);
        if (letti >= 0 || (errno != EINTR && !da_attendere(errno)))
            return letti;
        // After EINTR the read is simply retried, without waiting.
        if (errno != EINTR)
            attendi_pronto(fd, POLLIN);
    }
}

ssize_t scrivi_descrittore(int fd, const void* dati, std::size_t quanti)
{
    for (;;) {
        const ssize_t scritti = ::write(fd, dati, quanti);
        // A short count is returned as it is: with 10 of 50 bytes written, the other 40 are left
        // to the caller.
        if (scritti >= 0 || (errno != EINTR && !da_attendere(errno)))
            return scritti;
        if (errno != EINTR)
            attendi_pronto(fd, POLLOUT);
    }
}
