// Every handler here calls only async-signal-safe functions, and the state the
// handlers read changes only while they are blocked, so none of them can see
// it half changed.

#include "terminale_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

const bool da_terminale = ::isatty(STDIN_FILENO) == 1;

termios impostazioni_trovate;  // to give back
termios impostazioni_tasto;    // key mode, as the terminal took it
volatile sig_atomic_t modo_tasto = 0;
sigset_t segnali_gestiti;

// The signals whose default action ends the program; the real-time ones are
// added at run time.
constexpr int segnali_fatali[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

termios modo_tasto_da(const termios& base)
{
    termios tasto = base;
    tasto.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tasto.c_iflag &= ~static_cast<tcflag_t>(IXON);  // Ctrl+S is a key, not a pause of the output
    tasto.c_cc[VMIN] = 1;
    tasto.c_cc[VTIME] = 0;
    return tasto;
}

bool uguali(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (std::size_t i = 0; i < std::size(a.c_cc); ++i)
        if (a.c_cc[i] != b.c_cc[i])
            return false;
    return true;
}

// Runs with the handled signals blocked.
template <typename Azione> void al_riparo(Azione azione)
{
    sigset_t prima;
    ::sigprocmask(SIG_BLOCK, &segnali_gestiti, &prima);
    azione();
    ::sigprocmask(SIG_SETMASK, &prima, nullptr);
}

void rimetti_trovate()
{
    if (modo_tasto)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_trovate);
}

// Switches to key mode from these settings, remembering what the terminal took.
bool applica_modo_tasto(const termios& base)
{
    const termios voluto = modo_tasto_da(base);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &voluto) != 0)
        return false;
    if (::tcgetattr(STDIN_FILENO, &impostazioni_tasto) != 0)
        impostazioni_tasto = voluto;
    return true;
}

void imposta_gestore(int segnale, void (*gestore)(int))
{
    struct sigaction azione {};
    azione.sa_handler = gestore;
    azione.sa_mask = segnali_gestiti;
    azione.sa_flags = SA_RESTART;
    ::sigaction(segnale, &azione, nullptr);
}

// Gives the terminal back, then ends the program by the same signal, as if it
// had never been caught: the signal is delivered again once this returns.
void su_segnale_fatale(int segnale)
{
    rimetti_trovate();
    imposta_gestore(segnale, SIG_DFL);
    ::raise(segnale);
}

// Stops with the terminal as it was found; continuing is the next handler's.
void su_sospensione(int segnale)
{
    const int errno_salvato = errno;
    rimetti_trovate();
    imposta_gestore(segnale, SIG_DFL);
    sigset_t solo_questo;
    sigemptyset(&solo_questo);
    sigaddset(&solo_questo, segnale);
    ::sigprocmask(SIG_UNBLOCK, &solo_questo, nullptr);
    ::raise(segnale);  // stopped here until continued
    imposta_gestore(segnale, su_sospensione);
    errno = errno_salvato;
}

// After any stop, the settings the terminal has now are the ones to give back
// (the user may have changed them meanwhile), unless they are still our own
// key mode because nothing touched the terminal; then a pause goes on in key
// mode.
void su_ripresa(int)
{
    const int errno_salvato = errno;
    if (modo_tasto) {
        termios attuali;
        if (::tcgetattr(STDIN_FILENO, &attuali) == 0 && !uguali(attuali, impostazioni_tasto))
            impostazioni_trovate = attuali;
        applica_modo_tasto(impostazioni_trovate);
    }
    errno = errno_salvato;
}

// A signal the shell told the program to ignore stays ignored.
void intercetta(int segnale, void (*gestore)(int))
{
    struct sigaction attuale {};
    if (::sigaction(segnale, nullptr, &attuale) == 0 && attuale.sa_handler != SIG_IGN)
        imposta_gestore(segnale, gestore);
}

template <typename Azione> void per_ogni_segnale_fatale(Azione azione)
{
    for (const int segnale : segnali_fatali)
        azione(segnale);
    for (int segnale = SIGRTMIN; segnale <= SIGRTMAX; ++segnale)
        azione(segnale);
}

bool intercetta_segnali()
{
    sigemptyset(&segnali_gestiti);
    per_ogni_segnale_fatale([](int segnale) { sigaddset(&segnali_gestiti, segnale); });
    sigaddset(&segnali_gestiti, SIGTSTP);
    sigaddset(&segnali_gestiti, SIGCONT);

    per_ogni_segnale_fatale([](int segnale) { intercetta(segnale, su_segnale_fatale); });
    intercetta(SIGTSTP, su_sospensione);
    intercetta(SIGCONT, su_ripresa);
    return true;
}

// The handlers matter only where there is a terminal to give back.
const bool segnali_intercettati = da_terminale && intercetta_segnali();

}  // namespace

bool ingresso_da_terminale()
{
    return da_terminale;
}

bool entra_modo_tasto()
{
    bool fatto = false;
    al_riparo([&] {
        if (::tcgetattr(STDIN_FILENO, &impostazioni_trovate) != 0)
            return;
        modo_tasto = 1;
        fatto = applica_modo_tasto(impostazioni_trovate);
        if (!fatto) {
            rimetti_trovate();
            modo_tasto = 0;
        }
    });
    return fatto;
}

void esci_modo_tasto()
{
    al_riparo([] {
        rimetti_trovate();
        modo_tasto = 0;
    });
}
