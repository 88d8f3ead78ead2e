// Console effects in a browser page, whose terminal (xterm.js) shows the same
// bytes a Linux terminal would: the clear screen is the same escape sequence,
// and a pause waits for one key the page does not echo. An answers file run
// from the page is a redirected run: its output is a file to save.

#include <emscripten.h>

#include <iostream>

#include "console.h"
#include "flussi.h"
#include "sistema.h"

// Ends the program where it waits if the run was interrupted (sistema.cpp).
void termina_se_interrotta();

namespace {

// Cursor to the top left corner, then erase the screen.
constexpr char cancella_terminale[] = "\x1b[H\x1b[2J";

// One key press, taken by the page without echo; what was typed after it is
// left in the page's line for the next read.
EM_ASYNC_JS(void, voci_attendi_tasto, (), {
    await Module.voci.tasto();
});

}  // namespace

// In the page, input and output are redirected together: a run reads the
// keyboard and writes to the terminal, or reads a file and writes one.

void pulisci_schermo()
{
    if (ingresso_da_tastiera())
        std::cout << cancella_terminale;
    else
        pulisci_ridiretto();
}

void attendi_tasto()
{
    if (!ingresso_da_tastiera()) {
        pausa_ridiretta();
        return;
    }
    std::cout << messaggio_pausa << std::flush;
    voci_attendi_tasto();
    termina_se_interrotta();
    std::cout << '\n';
}
