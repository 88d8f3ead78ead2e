// What the page's picture of main's table (web/tabella.js) learns from the
// program: the calls that lend the table, carica(voci, numero) and
// visualizza(voci, numero), on their way in and out; each read of one word
// into a row, with the row's address and size as carica passes them; and the
// screens. The linker puts these functions between caller and callee
// (--wrap, in cmake/web.cmake), so the exercise's sources know nothing of
// them. The names, and the row width in the parameter's type, come from
// voci.cpp's debug information, in tabella_forma.h, made at build time.
//
// Each call is noted where the page reads it whenever it draws; only a
// picture that follows the run as it goes (a dialogue at the keyboard, an
// answers file word by word) is told at once. A run from a file is drawn at
// its end, and a hidden picture not at all, at the cost of a few stores.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "console.h"
#include "lettura.h"
#include "tabella_forma.h"

namespace {

// The last call of each kind, as 32-bit words in this order (tabella.js reads
// them so).
struct Ultimo {
    std::uint32_t voci;           // the address carica or visualizza received last
    std::int32_t numero;          // and the count
    std::int32_t chi;             // 1 carica, 2 visualizza, 0 neither yet
    std::int32_t finito;          // that call has returned
    std::uint32_t riga;           // the row handed to the last read of a word
    std::uint32_t dimensione;     // and its size
    std::int32_t letta;           // that read has returned
    std::int32_t numero_carica;   // the count of the last carica, once it has returned
    std::int32_t carica_finita;
    std::int32_t schermi;         // screens cleared so far
};
Ultimo ultimo = {};

bool segue = false;  // the page draws at every call
bool a_passi = false;  // and stops after each word, until "Avanti"

EM_JS(void, voci_tabella_cambiato, (), {
    Module.tabella.cambiato();
});

EM_ASYNC_JS(void, voci_tabella_passo, (), {
    await Module.tabella.passo();
});

void cambiato()
{
    if (segue)
        voci_tabella_cambiato();
}

std::uint32_t indirizzo(const void* p)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

void prestito(int chi, const void* voci, int numero)
{
    ultimo.voci = indirizzo(voci);
    ultimo.numero = numero;
    ultimo.chi = chi;
    ultimo.finito = 0;
    if (chi == 1)
        ultimo.carica_finita = 0;
    cambiato();
}

void restituito(int chi, int numero)
{
    ultimo.finito = 1;
    if (chi == 1) {
        ultimo.numero_carica = numero;
        ultimo.carica_finita = 1;
    }
    cambiato();
}

}  // namespace

// Called by the page: where the notes are, and whether to be told at every
// call and to stop after each word.
extern "C" EMSCRIPTEN_KEEPALIVE const void* voci_tabella_ultimo()
{
    return &ultimo;
}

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
    prestito(1, voci, numero);
    carica_vera(voci, numero);
    restituito(1, numero);
}

void visualizza_seguita(const Riga* voci, int numero)
{
    prestito(2, voci, numero);
    visualizza_vera(voci, numero);
    restituito(2, numero);
}

void leggi_parola_seguita(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica)
{
    ultimo.riga = indirizzo(riga);
    ultimo.dimensione = static_cast<std::uint32_t>(dimensione);
    ultimo.letta = 0;
    cambiato();
    leggi_parola_vera(in, riga, dimensione, codifica);
    ultimo.letta = 1;
    cambiato();
    if (a_passi)
        voci_tabella_passo();
}

void pulisci_schermo_seguito()
{
    pulisci_schermo_vero();
    ++ultimo.schermi;
    cambiato();
}
