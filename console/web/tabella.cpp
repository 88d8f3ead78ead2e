// What the page's picture of main's table (web/tabella.js) hears from the
// program: the calls that lend the table, carica(voci, numero) and
// visualizza(voci, numero), on their way in and out; each read of one word
// into a row, with the row's address and size as carica passes them; and each
// clear screen. The linker puts these functions between caller and callee
// (--wrap, in cmake/web.cmake), so the exercise's sources know nothing of
// them. The names, and the row width in the parameter's type, come from
// voci.cpp's debug information, in tabella_forma.h, made at build time.
//
// A picture that is hidden hears nothing but the first screen: the page turns
// the calls on.

#include <emscripten.h>

#include <cstddef>
#include <iosfwd>

#include "console.h"
#include "lettura.h"
#include "tabella_forma.h"

namespace {

bool segue = false;  // the page wants to hear of the calls
bool a_passi = false;  // and to stop after each word, until "Avanti"

EM_JS(void, voci_tabella_schermo, (), {
    Module.tabella.schermo();
});

EM_JS(void, voci_tabella_prestito, (int chi, const void* voci, int numero, int finito), {
    Module.tabella.prestito(chi ? 'visualizza' : 'carica', voci, numero, finito !== 0);
});

EM_JS(void, voci_tabella_riga, (const char* riga, std::size_t dimensione, int letta), {
    Module.tabella.riga(riga, dimensione, letta !== 0);
});

EM_ASYNC_JS(void, voci_tabella_passo, (), {
    await Module.tabella.passo();
});

}  // namespace

// Called by the page: whether to hear of the calls, and whether to stop after
// each word.
extern "C" EMSCRIPTEN_KEEPALIVE void voci_tabella_segui(int sentire, int fermarsi)
{
    segue = sentire != 0;
    a_passi = fermarsi != 0;
}

using Riga = char[VOCI_LARGHEZZA];

void carica_vera(Riga* voci, int numero) __asm__("__real_" VOCI_CARICA);
void carica_seguita(Riga* voci, int numero) __asm__("__wrap_" VOCI_CARICA);
void visualizza_vera(const Riga* voci, int numero) __asm__("__real_" VOCI_VISUALIZZA);
void visualizza_seguita(const Riga* voci, int numero) __asm__("__wrap_" VOCI_VISUALIZZA);
void leggi_parola_vera(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
    __asm__("__real_" VOCI_LEGGI_PAROLA);
void leggi_parola_seguita(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
    __asm__("__wrap_" VOCI_LEGGI_PAROLA);
void pulisci_schermo_vero() __asm__("__real_" VOCI_PULISCI_SCHERMO);
void pulisci_schermo_seguito() __asm__("__wrap_" VOCI_PULISCI_SCHERMO);

void carica_seguita(Riga* voci, int numero)
{
    if (segue)
        voci_tabella_prestito(0, voci, numero, 0);
    carica_vera(voci, numero);
    if (segue)
        voci_tabella_prestito(0, voci, numero, 1);
}

void visualizza_seguita(const Riga* voci, int numero)
{
    if (segue)
        voci_tabella_prestito(1, voci, numero, 0);
    visualizza_vera(voci, numero);
    if (segue)
        voci_tabella_prestito(1, voci, numero, 1);
}

void leggi_parola_seguita(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
{
    if (segue)
        voci_tabella_riga(riga, dimensione, 0);
    leggi_parola_vera(in, riga, dimensione, codifica);
    if (segue)
        voci_tabella_riga(riga, dimensione, 1);
    if (a_passi)
        voci_tabella_passo();
}

// The first screen comes after main has made its table: the page hears of it
// even when the picture is hidden, so that it can show the table later.
void pulisci_schermo_seguito()
{
    static bool primo = true;
    pulisci_schermo_vero();
    if (segue || primo)
        voci_tabella_schermo();
    primo = false;
}
