// Console effects on a POSIX terminal, without a shell or a child process.
//
// The standard streams get buffers of their own here: output is written only
// when its buffer is full or when the program is about to wait (for input or
// for a key), so that a prompt is always on screen before the program waits
// and a scripted run costs few write calls.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "console.h"

namespace {

constexpr std::size_t dimensione_buffer = std::size_t{64} * 1024;
constexpr char messaggio_pausa[] = "Premere un tasto per continuare . . . ";

// Erase the screen and its scroll-back, cursor to the top left corner.
constexpr char cancella_terminale[] = "\x1b[H\x1b[2J\x1b[3J";
// What a cleared console leaves in redirected output.
constexpr char cancella_altrove[] = "\f";

// How long the rest of an escape sequence or of a UTF-8 letter may take to
// follow its first byte; a terminal sends a key's bytes together.
constexpr int attesa_seguito_ms = 100;

bool scrivi_tutto(int fd, const char* dati, std::size_t quanti)
{
    while (quanti > 0) {
        const ssize_t scritti = ::write(fd, dati, quanti);
        if (scritti < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        dati += scritti;
        quanti -= static_cast<std::size_t>(scritti);
    }
    return true;
}

class BufferUscita : public std::streambuf {
public:
    BufferUscita() { setp(dati_, dati_ + sizeof dati_); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const bool scritto = scrivi_tutto(STDOUT_FILENO, pbase(), static_cast<std::size_t>(pptr() - pbase()));
        // Text that cannot be written is dropped rather than retried forever.
        setp(dati_, dati_ + sizeof dati_);
        return scritto ? 0 : -1;
    }

private:
    char dati_[dimensione_buffer];
};

class BufferIngresso : public std::streambuf {
public:
    explicit BufferIngresso(std::streambuf& uscita) : uscita_(uscita) {}

protected:
    int_type underflow() override
    {
        // About to wait for input: what the user should read goes out first.
        uscita_.pubsync();
        ssize_t letti;
        do
            letti = ::read(STDIN_FILENO, dati_, sizeof dati_);
        while (letti < 0 && errno == EINTR);
        if (letti <= 0)
            return traits_type::eof();
        setg(dati_, dati_, dati_ + letti);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::streambuf& uscita_;
    char dati_[dimensione_buffer];
};

BufferUscita uscita;
BufferIngresso ingresso(uscita);

// Decided once: the answers cannot change while the program runs.
const bool ingresso_terminale = ::isatty(STDIN_FILENO) == 1;
const bool uscita_terminale = ::isatty(STDOUT_FILENO) == 1;

// Terminal state, shared with the signal handlers.
termios impostazioni_salvate;
termios impostazioni_tasto;
volatile sig_atomic_t modo_tasto = 0;

constexpr int segnali_fatali[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void ripristina_terminale()
{
    if (modo_tasto)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_salvate);
}

void imposta_gestore(int segnale, void (*gestore)(int))
{
    struct sigaction azione {};
    azione.sa_handler = gestore;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    ::sigaction(segnale, &azione, nullptr);
}

// Leaves the terminal as it was found, then ends the program by the same
// signal, as if it had never been caught.
void su_segnale_fatale(int segnale)
{
    ripristina_terminale();
    imposta_gestore(segnale, SIG_DFL);
    ::raise(segnale);  // delivered as soon as this handler returns
}

// Stops with the terminal as it was found; once continued, the wait for a key
// resumes in key mode.
void su_sospensione(int segnale)
{
    const int errno_salvato = errno;
    ripristina_terminale();
    imposta_gestore(segnale, SIG_DFL);
    sigset_t sospensione;
    sigemptyset(&sospensione);
    sigaddset(&sospensione, segnale);
    ::sigprocmask(SIG_UNBLOCK, &sospensione, nullptr);
    ::raise(segnale);
    // Continued.
    imposta_gestore(segnale, su_sospensione);
    if (modo_tasto)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_tasto);
    errno = errno_salvato;
}

// A signal the shell told the program to ignore stays ignored.
void intercetta(int segnale, void (*gestore)(int))
{
    struct sigaction attuale {};
    if (::sigaction(segnale, nullptr, &attuale) == 0 && attuale.sa_handler != SIG_IGN)
        imposta_gestore(segnale, gestore);
}

void intercetta_segnali()
{
    for (const int segnale : segnali_fatali)
        intercetta(segnale, su_segnale_fatale);
    intercetta(SIGTSTP, su_sospensione);
}

// Non-canonical, without echo; signals from the keyboard still work. The
// settings are switched at once, without discarding what was typed ahead.
bool entra_modo_tasto()
{
    if (::tcgetattr(STDIN_FILENO, &impostazioni_salvate) != 0)
        return false;
    impostazioni_tasto = impostazioni_salvate;
    impostazioni_tasto.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    impostazioni_tasto.c_cc[VMIN] = 1;
    impostazioni_tasto.c_cc[VTIME] = 0;
    modo_tasto = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &impostazioni_tasto) != 0) {
        modo_tasto = 0;
        return false;
    }
    return true;
}

void esci_modo_tasto()
{
    ripristina_terminale();
    modo_tasto = 0;
}

bool leggi_byte(unsigned char& byte)
{
    for (;;) {
        const ssize_t letti = ::read(STDIN_FILENO, &byte, 1);
        if (letti == 1)
            return true;
        if (letti == 0 || errno != EINTR)
            return false;
    }
}

// A byte that belongs to the key just pressed is already on its way.
bool leggi_seguito(unsigned char& byte)
{
    pollfd attesa{STDIN_FILENO, POLLIN, 0};
    int pronti;
    do
        pronti = ::poll(&attesa, 1, attesa_seguito_ms);
    while (pronti < 0 && errno == EINTR);
    return pronti > 0 && leggi_byte(byte);
}

int byte_seguenti_utf8(unsigned char primo)
{
    if (primo >= 0xF8)
        return 0;
    if (primo >= 0xF0)
        return 3;
    if (primo >= 0xE0)
        return 2;
    if (primo >= 0xC0)
        return 1;
    return 0;
}

// An escape sequence: ESC [ parameters final-byte, ESC O letter, or ESC and
// one more key (Alt plus that key). A lone Escape is a key too.
void consuma_sequenza_escape()
{
    constexpr int lunghezza_massima = 32;
    unsigned char byte = 0;
    if (!leggi_seguito(byte))
        return;
    if (byte == 'O') {
        leggi_seguito(byte);
    } else if (byte == '[') {
        for (int i = 0; i < lunghezza_massima && leggi_seguito(byte); ++i)
            if (byte >= 0x40 && byte <= 0x7E)
                return;
    }
}

// Consumes exactly one key press, whatever number of bytes it sends, so that
// nothing typed after it is lost to the next read.
void leggi_tasto()
{
    unsigned char byte = 0;
    if (!leggi_byte(byte))
        return;
    if (byte == 0x1B) {
        consuma_sequenza_escape();
        return;
    }
    for (int resto = byte_seguenti_utf8(byte); resto > 0; --resto)
        if (!leggi_seguito(byte))
            return;
}

// Puts the program's own buffers on the standard streams before main runs,
// and writes what is left and gives the streams theirs back on the way out.
struct Collegamento {
    Collegamento() : uscita_originale(std::cout.rdbuf(&uscita)), ingresso_originale(std::cin.rdbuf(&ingresso))
    {
        std::cin.tie(nullptr);  // the input buffer writes the output when it must
        if (ingresso_terminale)
            intercetta_segnali();
    }
    ~Collegamento()
    {
        std::cout.flush();
        std::cout.rdbuf(uscita_originale);
        std::cin.rdbuf(ingresso_originale);
    }
    Collegamento(const Collegamento&) = delete;
    Collegamento& operator=(const Collegamento&) = delete;

    std::streambuf* uscita_originale;
    std::streambuf* ingresso_originale;
};

const Collegamento collegamento;

}  // namespace

void pulisci_schermo()
{
    std::cout << (uscita_terminale ? cancella_terminale : cancella_altrove);
}

void attendi_tasto()
{
    // A scripted run never waits, and the pause never eats its input.
    if (!ingresso_terminale || !entra_modo_tasto()) {
        std::cout << messaggio_pausa << '\n';
        return;
    }
    // Key mode is on before the message shows, so an early key is not echoed.
    std::cout << messaggio_pausa << std::flush;
    leggi_tasto();
    esci_modo_tasto();
    std::cout << '\n';
}
