// Console effects on Windows: the command interpreter's "cls" and "pause" at a
// console. When a stream is redirected no command interpreter is started: a
// pause there would read from, and wait on, the program's own input.

#include <windows.h>

#include <cstdlib>
#include <iostream>

#include "console.h"
#include "flussi.h"

namespace {

// Only a console handle has a console mode; the NUL device, a file or a pipe
// has none.
bool e_console(DWORD flusso)
{
    DWORD modo = 0;
    return ::GetConsoleMode(::GetStdHandle(flusso), &modo) != 0;
}

// Decided once: the answers cannot change while the program runs.
const bool ingresso_console = e_console(STD_INPUT_HANDLE);
const bool uscita_console = e_console(STD_OUTPUT_HANDLE);

}  // namespace

// The command interpreter writes straight to the console, so text still
// buffered in std::cout must get there first.

void pulisci_schermo()
{
    if (!uscita_console) {
        pulisci_ridiretto();
        return;
    }
    std::cout.flush();
    std::system("cls");
}

void attendi_tasto()
{
    if (!ingresso_console) {
        pausa_ridiretta();
        return;
    }
    std::cout.flush();
    std::system("pause");
}
