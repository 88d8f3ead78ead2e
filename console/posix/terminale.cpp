// The terminal is touched only where that is safe: in the foreground (a
// terminal that is not the program's controlling one has no background to be
// in), or, on the way out, from the background while it still holds the
// program's own key mode. Never so as to be stopped by SIGTTOU: a program
// stopped inside a signal handler cannot die until someone brings it back.
//
// Every handler here calls only async-signal-safe functions, and the state the
// handlers read changes only while they are blocked, so none of them can see
// it half changed.

#include "terminale.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const bool da_terminale = ::isatty(STDIN_FILENO) == 1;

termios impostazioni_trovate{};  // to give back
termios impostazioni_tasto{};    // key mode, as the terminal took it
// A pause wants key mode: from entra_modo_tasto to esci_modo_tasto.
volatile sig_atomic_t voluto = 0;
// The terminal was switched to key mode and has not been given back since.
volatile sig_atomic_t applicato = 0;
sigset_t segnali_gestiti;
bool gestori_installati = false;  // outside the handlers only

// The signals whose default action ends the program, those this system has;
// the real-time ones, where there are any, are added at run time.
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
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The stops a handler can see: all but SIGSTOP.
constexpr int segnali_di_arresto[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The control characters POSIX names. The rest of c_cc is each system's own:
// musl's holds 32 slots, of which the kernel fills 19.
constexpr int caratteri_posix[] = {VEOF, VEOL, VERASE, VINTR, VKILL, VMIN, VQUIT, VSTART, VSTOP, VSUSP, VTIME};

// The settings of key mode, from the terminal's own: no line editing, no echo,
// no flow control, no extended keys (Ctrl+V, Ctrl+O); Ctrl+C and Ctrl+Z still
// signal.
termios modo_tasto_da(const termios& base)
{
    termios tasto = base;
    // Without IEXTEN: the BSD and macOS drivers act on Ctrl+V and Ctrl+O even
    // outside canonical mode, and those keys would not end a pause.
    tasto.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    tasto.c_iflag &= ~static_cast<tcflag_t>(IXON);  // Ctrl+S is a key, not a pause of the output
    tasto.c_cc[VMIN] = 1;
    tasto.c_cc[VTIME] = 0;
    return tasto;
}

// Whether two settings agree on the flags and the control characters POSIX names.
bool stesse_impostazioni(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (const int carattere : caratteri_posix)
        if (a.c_cc[carattere] != b.c_cc[carattere])
            return false;
    return true;
}

// The kernel stops a program that changes its terminal while another process
// group has it. Nobody is in the way when tcgetpgrp failed (a terminal that is
// not the controlling one), when the terminal has no foreground group (Linux
// says 0, other systems any value that matches no group), or when the group is
// ours.
bool primo_piano_libero(pid_t gruppo)
{
    if (gruppo <= 0 || gruppo == ::getpgrp())
        return true;
    const int errno_salvato = errno;
    const bool nessun_gruppo = ::kill(-gruppo, 0) != 0 && errno == ESRCH;
    errno = errno_salvato;
    return nessun_gruppo;
}

bool in_primo_piano()
{
    return primo_piano_libero(::tcgetpgrp(STDIN_FILENO));
}

bool ha_modo_tasto()
{
    termios attuali{};
    return ::tcgetattr(STDIN_FILENO, &attuali) == 0 && stesse_impostazioni(attuali, impostazioni_tasto);
}

// Runs with these signals blocked.
template <typename Azione> void al_riparo(const sigset_t& segnali, Azione azione)
{
    sigset_t prima;
    ::sigprocmask(SIG_BLOCK, &segnali, &prima);
    azione();
    ::sigprocmask(SIG_SETMASK, &prima, nullptr);
}

// The state the handlers read changes only while none of them can run: inside
// al_riparo, or inside a handler, whose mask holds them all. A change made
// while one could run would show only as a rare race, so every change checks
// the mask, and a mistake ends the program at once, by SIGABRT, whose handler
// gives the terminal back (and, checking again, must not abort again). The
// real-time signals are left out of the check: under qemu-user some of them
// never show as blocked.
void verifica_al_riparo()
{
    static volatile sig_atomic_t fallita = 0;
    if (fallita)
        return;
    sigset_t bloccati;
    ::sigprocmask(SIG_BLOCK, nullptr, &bloccati);
    bool tutti_bloccati = true;
    const auto verifica = [&](int segnale) {
        if (sigismember(&segnali_gestiti, segnale) == 1 && sigismember(&bloccati, segnale) != 1)
            tutti_bloccati = false;
    };
    for (const int segnale : segnali_fatali)
        verifica(segnale);
    for (const int segnale : segnali_di_arresto)
        verifica(segnale);
    verifica(SIGCONT);
    if (!tutti_bloccati) {
        fallita = 1;
        std::abort();
    }
}

// Gives back the settings found, if key mode is on. From the background only
// while the terminal still holds our key mode (a stop from outside leaves it
// so): any other settings there are the shell's, or the user's, and key mode
// still counts as on until the program is in the foreground again.
void rimetti_trovate()
{
    verifica_al_riparo();
    if (!applicato || (!in_primo_piano() && !ha_modo_tasto()))
        return;
    applicato = 0;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);  // blocked, the change is made instead of stopping the program
    al_riparo(ttou, [] { ::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_trovate); });
}

// Key mode from the settings the terminal has now, which become the ones to
// give back, unless it still holds our own key mode because nothing touched it
// (the user may have changed the settings while the program was stopped).
bool applica_modo_tasto()
{
    verifica_al_riparo();
    termios attuali{};
    if (::tcgetattr(STDIN_FILENO, &attuali) != 0)
        return false;
    if (applicato && stesse_impostazioni(attuali, impostazioni_tasto))
        return true;
    impostazioni_trovate = attuali;
    const termios tasto = modo_tasto_da(attuali);
    applicato = ::tcsetattr(STDIN_FILENO, TCSANOW, &tasto) == 0;
    if (applicato && ::tcgetattr(STDIN_FILENO, &impostazioni_tasto) != 0)
        impostazioni_tasto = tasto;
    return applicato;
}

// Back in the foreground with a pause going on: key mode again. From the
// background nothing is touched; the pause's read then stops the program
// (SIGTTIN) until fg continues it, in the foreground.
void riprendi()
{
    if (voluto && in_primo_piano())
        applica_modo_tasto();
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

// Stops with the terminal given back: on Ctrl+Z, and on the other stops that
// can be caught, SIGTTIN (a read in the background) and SIGTTOU, which anyone
// may also send by hand. Where the kernel discards the stop (an orphaned
// process group, such as a program that is a terminal's own command) the raise
// returns at once, and the pause goes on in key mode all the same.
void su_sospensione(int segnale)
{
    const int errno_salvato = errno;
    rimetti_trovate();
    imposta_gestore(segnale, SIG_DFL);
    sigset_t solo_questo;
    sigemptyset(&solo_questo);
    sigaddset(&solo_questo, segnale);
    ::sigprocmask(SIG_UNBLOCK, &solo_questo, nullptr);
    ::raise(segnale);  // stopped here until continued, unless the stop was discarded
    ::sigprocmask(SIG_BLOCK, &solo_questo, nullptr);
    imposta_gestore(segnale, su_sospensione);
    riprendi();
    errno = errno_salvato;
}

// Continued after any stop, a Ctrl+Z or a SIGSTOP from outside, with fg or bg.
void su_ripresa(int)
{
    const int errno_salvato = errno;
    riprendi();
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
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int segnale = SIGRTMIN; segnale <= SIGRTMAX; ++segnale)
        azione(segnale);
#endif
}

void installa_gestori()
{
    sigemptyset(&segnali_gestiti);
    per_ogni_segnale_fatale([](int segnale) { sigaddset(&segnali_gestiti, segnale); });
    for (const int segnale : segnali_di_arresto)
        sigaddset(&segnali_gestiti, segnale);
    sigaddset(&segnali_gestiti, SIGCONT);

    per_ogni_segnale_fatale([](int segnale) { intercetta(segnale, su_segnale_fatale); });
    for (const int segnale : segnali_di_arresto)
        intercetta(segnale, su_sospensione);
    // Ignoring SIGCONT cannot keep the program from being continued, only from
    // knowing it, and a pause continued unknowingly would read in line mode.
    imposta_gestore(SIGCONT, su_ripresa);
    // A signal mask is inherited through exec: a signal left blocked by
    // whoever started the program would never reach its handler. One that was
    // ignored stays ignored all the same.
    ::sigprocmask(SIG_UNBLOCK, &segnali_gestiti, nullptr);
}

}  // namespace

bool ingresso_da_terminale()
{
    return da_terminale;
}

bool entra_modo_tasto()
{
    if (!gestori_installati) {
        installa_gestori();
        gestori_installati = true;
    }
    bool fatto = true;
    al_riparo(segnali_gestiti, [&] {
        voluto = 1;
        if (in_primo_piano())
            fatto = applica_modo_tasto();
        voluto = fatto;
    });
    return fatto;
}

void esci_modo_tasto()
{
    if (!gestori_installati)
        return;  // key mode was never entered
    al_riparo(segnali_gestiti, [] {
        rimetti_trovate();
        voluto = 0;
    });
}
