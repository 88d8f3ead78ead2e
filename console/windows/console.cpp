// Console effects on Windows: the command interpreter's "cls" and "pause".
// Each looks at one stream only. The screen is cleared with "cls" whenever the
// output is a console, even with the input redirected (voci < risposte.txt at
// a console runs it); output to a file or a pipe gets a form feed instead.
// "pause" runs only when the input is the keyboard: from a file or a pipe it
// would read from, and wait on, the program's own input, so there the message
// is written and nothing is read.

#include <windows.h>

#include <cstdlib>
#include <iostream>

#include "console.h"
#include "flussi.h"
#include "sistema.h"

namespace {

// Where the command interpreter cannot start (a lab's policy blocks cmd.exe,
// or ComSpec names no program), system() reports -1 and nothing happens: the
// screen is not cleared, no pause waits, and a window opened by a double-click
// closes with the last screen. From the first such report on, for the rest of
// the run, both effects are made here with the console's own functions.
bool senza_interprete = false;

// Runs the command; whether the command interpreter could run it.
bool esegui(const char* comando)
{
    if (!senza_interprete)
        senza_interprete = std::system(comando) == -1;
    return !senza_interprete;
}

// What "cls" does: every cell of the buffer blank, in the current colours,
// and the cursor at the top left corner.
void svuota_console()
{
    const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO schermo;
    if (::GetConsoleScreenBufferInfo(console, &schermo) == 0)
        return;
    const DWORD celle = static_cast<DWORD>(schermo.dwSize.X) * static_cast<DWORD>(schermo.dwSize.Y);
    const COORD origine = {0, 0};
    DWORD fatte = 0;
    ::FillConsoleOutputCharacterW(console, L' ', celle, origine, &fatte);
    ::FillConsoleOutputAttribute(console, schermo.wAttributes, celle, origine, &fatte);
    ::SetConsoleCursorPosition(console, origine);
}

// Shift, Ctrl, Alt and the lock keys alone are no key press: they only change
// the next one.
bool solo_modificatore(WORD tasto)
{
    switch (tasto) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// What "pause" does: the message, one key press read as an event, so that it
// is neither echoed nor left for the next read, and the line it ends.
void aspetta_un_tasto()
{
    std::cout << messaggio_pausa;
    std::cout.flush();
    const HANDLE tastiera = ::GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD evento;
    DWORD letti = 0;
    while (::ReadConsoleInputW(tastiera, &evento, 1, &letti) != 0 && letti == 1) {
        if (evento.EventType == KEY_EVENT && evento.Event.KeyEvent.bKeyDown &&
            !solo_modificatore(evento.Event.KeyEvent.wVirtualKeyCode))
            break;
    }
    std::cout << '\n';
}

}  // namespace

// The command interpreter writes straight to the console, so text still
// buffered in std::cout must get there first.

void pulisci_schermo()
{
    if (!uscita_su_console()) {
        pulisci_ridiretto();
        return;
    }
    std::cout.flush();
    if (!esegui("cls"))
        svuota_console();
}

void attendi_tasto()
{
    if (!ingresso_da_tastiera()) {
        pausa_ridiretta();
        return;
    }
    std::cout.flush();
    if (!esegui("pause"))
        aspetta_un_tasto();
}
