// Console effects on a POSIX terminal, without a shell or a child process.

#include <unistd.h>

#include <iostream>

#include "console.h"
#include "flussi.h"
#include "sistema.h"
#include "tasto.h"
#include "terminale.h"

namespace {

// Cursor to the top left corner, then erase the screen. The scroll-back is
// the user's and stays.
constexpr char cancella_terminale[] = "\x1b[H\x1b[2J";

// How long the rest of an escape sequence or of a UTF-8 letter may take to
// follow its first byte; a terminal sends a key's bytes together.
constexpr int attesa_seguito_ms = 100;

const bool uscita_terminale = ::isatty(STDOUT_FILENO) == 1;

// A terminal that refused key mode: a person is still at the keyboard, so the
// pause waits for what one read of the terminal gives in the mode it has: in
// line mode a line, echoed as it is typed and ended by Enter, all of it the
// pause's.
void attendi_riga()
{
    std::cout << messaggio_pausa << std::flush;
    // A read in line mode gives at most one line; a line longer than the
    // buffer comes in more reads, all of them the pause's.
    char riga[1024];
    ssize_t letti;
    do {
        letti = leggi_descrittore(STDIN_FILENO, riga, sizeof riga);
        if (letti < 0)
            termina_per_errore("standard input");
    } while (letti == static_cast<ssize_t>(sizeof riga) && riga[letti - 1] != '\n');
    if (letti == 0 || riga[letti - 1] != '\n')
        std::cout << '\n';
}

}  // namespace

void pulisci_schermo()
{
    if (uscita_terminale)
        std::cout << cancella_terminale;
    else
        pulisci_ridiretto();
}

void attendi_tasto()
{
    // Without a terminal on standard input there is no key to wait for, and
    // the pause must not take the input that the dialogue reads.
    if (!ingresso_da_terminale()) {
        pausa_ridiretta();
        return;
    }
    if (!entra_modo_tasto()) {
        attendi_riga();
        return;
    }
    // Key mode is on before the message shows, so an early key is not echoed.
    std::cout << messaggio_pausa << std::flush;
    const Tasto tasto = leggi_tasto(STDIN_FILENO, attesa_seguito_ms);
    if (tasto.esito == EsitoTasto::errore)
        termina_per_errore("standard input");
    esci_modo_tasto();
    if (tasto.avanzo >= 0)
        accoda_in_ingresso(static_cast<char>(tasto.avanzo));
    std::cout << '\n';
}
