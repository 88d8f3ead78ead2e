// Console effects on a POSIX terminal, without a shell or a child process.

#include <unistd.h>

#include <iostream>

#include "console.h"
#include "flussi.h"
#include "sistema.h"
#include "tasto_posix.h"
#include "terminale_posix.h"

namespace {

// Cursor to the top left corner, then erase the screen. The scroll-back is
// the user's and stays.
constexpr char cancella_terminale[] = "\x1b[H\x1b[2J";

// How long the rest of an escape sequence or of a UTF-8 letter may take to
// follow its first byte; a terminal sends a key's bytes together.
constexpr int attesa_seguito_ms = 100;

const bool uscita_terminale = ::isatty(STDOUT_FILENO) == 1;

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
    if (!ingresso_da_terminale() || !entra_modo_tasto()) {
        pausa_ridiretta();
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
