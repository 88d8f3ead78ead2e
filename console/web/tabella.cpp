// What the page's picture of main's table (web/tabella.js) learns from the
// program: the calls that lend the table, carica(voci, numero) and
// visualizza(voci, numero), on their way in and out; each read of one word
// into a row, with the row's address and size as carica passes them, and how
// many bytes that read wrote; the count read, the pauses, the answer read;
// the answer before and after tolower; and the screens. The linker puts
// these functions between caller and callee (--wrap, in cmake/web.cmake), so
// the exercise's sources know nothing of them. The names, and the table's
// shape, come from voci.cpp's debug information, in tabella_forma.h, made at
// build time.
//
// Each call is noted where the page reads it whenever it draws; only a
// picture that follows the run as it goes (a dialogue at the keyboard, an
// answers file step by step) is told at once, and a run stepped through
// stops before each read, until "Avanti".

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <locale>
#include <streambuf>

#include "console.h"
#include "lettura.h"
#include "sistema.h"
#include "tabella_forma.h"

namespace {

// The last call of each kind, as 32-bit words in the order tabella.js reads
// them (laid out by cmake/web_tabella.js, checked below).
struct Ultimo {
    std::uint32_t voci;           // the address carica or visualizza received last
    std::int32_t numero;          // and the count
    std::int32_t chi;             // 1 carica, 2 visualizza, 0 neither yet
    std::int32_t finito;          // that call has returned
    std::uint32_t riga;           // the row handed to the last read of a word
    std::uint32_t dimensione;     // and its size
    std::int32_t letta;           // that read has returned: 1, 2 if it wrote the row
    std::int32_t numero_carica;   // the count of the last carica, once it has returned
    std::int32_t carica_finita;
    std::int32_t schermi;         // screens cleared so far
    std::int32_t giro;            // carica's calls so far: the pass
    std::int32_t in_giro;         // from carica's call to the screen after the listing
    std::int32_t attesa;          // the read the program waits in (Attesa)
    std::int32_t numero_letto;    // what the last count read left in main's numero
    std::uint32_t numero_indirizzo;    // main's numero, as leggi_numero receives it
    std::uint32_t risposta_indirizzo;  // unused: the answer's read is not a call of its own
    std::int32_t passi;           // the reads the program has come to
    std::int32_t tolower_chiamate;   // main's calls of tolower so far, on the answer
    std::int32_t tolower_argomento;  // the last one's argument: the answer as read
    std::int32_t tolower_risultato;  // and its result: what main keeps in risposta
    struct Riga {
        std::int32_t giro;        // the pass whose read last wrote the row, 0 none
        std::int32_t scritti;     // bytes that read wrote from the row's start
        std::int32_t nul;         // where it put the NUL that ends the word
        std::int32_t parola;      // the whole word's length, the bytes left out included
    } righe[VOCI_RIGHE];
};
VOCI_ULTIMO_CONTROLLA(Ultimo, Ultimo::Riga);
Ultimo ultimo = {};

enum Attesa : std::int32_t { nessuna, conteggio, parola, pausa, risposta, chiusura };

bool segue = false;  // the page draws at every call
bool a_passi = false;  // and stops before each read, until "Avanti"
bool risposta_prossima = false;  // the listing is over: the answer's read comes next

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

// The program comes to a read: what it wrote goes out first, as it would
// at a terminal, and a run stepped through stops there.
void arrivo(Attesa a)
{
    ultimo.attesa = a;
    ++ultimo.passi;
    if (a_passi) {
        std::cout.flush();
        voci_tabella_passo();
    } else {
        cambiato();
    }
}

// Between a read of one word and the input: counts the word's bytes as the
// read takes them, the leading spaces it skips left out.
class Spia : public std::streambuf {
public:
    Spia(std::streambuf& fonte, const std::ctype<char>& tipi) : fonte_(fonte), tipi_(tipi) {}
    std::int32_t lunghezza = 0;
    char inizio[VOCI_LARGHEZZA + 4] = {};  // the word's first bytes

protected:
    int_type underflow() override { return fonte_.sgetc(); }
    int_type uflow() override
    {
        const int_type c = fonte_.sbumpc();
        if (c != traits_type::eof() && (lunghezza > 0 || !tipi_.is(std::ctype_base::space, static_cast<char>(c)))) {
            if (static_cast<std::size_t>(lunghezza) < sizeof inizio)
                inizio[lunghezza] = static_cast<char>(c);
            ++lunghezza;
        }
        return c;
    }

private:
    std::streambuf& fonte_;
    const std::ctype<char>& tipi_;
};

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
    if (chi == 1) {
        ultimo.carica_finita = 0;
        ++ultimo.giro;
        ultimo.in_giro = 1;
    }
    cambiato();
}

void restituito(int chi, int numero)
{
    ultimo.finito = 1;
    if (chi == 1) {
        ultimo.numero_carica = numero;
        ultimo.carica_finita = 1;
    } else {
        // The answer's read comes next: at the keyboard it flushes what the
        // program wrote, then waits; the screen after it ends the pass.
        risposta_prossima = true;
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
int tolower_vera(int c) __asm__("__real_" VOCI_TOLOWER);
int tolower_seguita(int c) __asm__("__wrap_" VOCI_TOLOWER);
void pulisci_schermo_vero() __asm__("__real_" VOCI_PULISCI_SCHERMO);
void pulisci_schermo_seguito() __asm__("__wrap_" VOCI_PULISCI_SCHERMO);
Esito leggi_numero_vera(std::istream& in, int& numero) __asm__("__real_" VOCI_LEGGI_NUMERO);
Esito leggi_numero_seguita(std::istream& in, int& numero) __asm__("__wrap_" VOCI_LEGGI_NUMERO);
void attendi_tasto_vero() __asm__("__real_" VOCI_ATTENDI_TASTO);
void attendi_tasto_seguito() __asm__("__wrap_" VOCI_ATTENDI_TASTO);
void scrivi_uscita_vera(const char* dati, std::size_t quanti) __asm__("__real_" VOCI_SCRIVI_USCITA);
void scrivi_uscita_seguita(const char* dati, std::size_t quanti) __asm__("__wrap_" VOCI_SCRIVI_USCITA);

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
    arrivo(parola);
    // The read takes the input through the spy; the stream's state goes
    // with it both ways, as rdbuf() would clear it.
    std::streambuf* fonte = in.rdbuf();
    Spia spia(*fonte, std::use_facet<std::ctype<char>>(in.getloc()));
    const auto stato = in.rdstate();
    in.rdbuf(&spia);
    in.clear(stato);
    leggi_parola_vera(in, riga, dimensione, codifica);
    const auto dopo = in.rdstate();
    in.rdbuf(fonte);
    in.clear(dopo);
    ultimo.letta = 1;  // 2 below, if it wrote the row
    ultimo.attesa = nessuna;
    // The row the read wrote, if it wrote one: its bytes from the start, up
    // to the row's last, then its NUL, at the end of the letters kept.
    const std::size_t i = (indirizzo(riga) - ultimo.voci) / VOCI_LARGHEZZA;
    if (spia.lunghezza > 0 && dimensione > 0 && ultimo.chi == 1 && i < VOCI_RIGHE) {
        const auto scritti = std::min<std::size_t>(static_cast<std::size_t>(spia.lunghezza), dimensione - 1);
        // Its NUL: where the row holds one that is not the word's own byte,
        // no more than a letter's bytes back from the end of what it wrote.
        std::size_t nul = scritti < 3 ? 0 : scritti - 3;
        while (nul < scritti && !(riga[nul] == '\0' && spia.inizio[nul] != '\0'))
            ++nul;
        ultimo.righe[i] = {ultimo.giro, static_cast<std::int32_t>(scritti), static_cast<std::int32_t>(nul),
                           spia.lunghezza};
        ultimo.letta = 2;
    }
    cambiato();
}

Esito leggi_numero_seguita(std::istream& in, int& numero)
{
    ultimo.numero_indirizzo = indirizzo(&numero);
    arrivo(conteggio);
    const Esito esito = leggi_numero_vera(in, numero);
    ultimo.numero_letto = numero;
    ultimo.attesa = nessuna;
    cambiato();
    return esito;
}

// Redirected, the pause only writes its message: a run stepped through stops
// once it has.
void attendi_tasto_seguito()
{
    const Attesa a = ultimo.chi == 1 && ultimo.carica_finita ? pausa : chiusura;
    if (ingresso_da_tastiera()) {
        ultimo.attesa = a;
        ++ultimo.passi;
        cambiato();
        attendi_tasto_vero();
    } else {
        attendi_tasto_vero();
        arrivo(a);
    }
    ultimo.attesa = nessuna;
    cambiato();
}

// The link sends every call of tolower here, the C library's own too: only
// the one between the listing and the next screen is main's, on the answer.
int tolower_seguita(int c)
{
    const int risultato = tolower_vera(c);
    if (risposta_prossima) {
        ++ultimo.tolower_chiamate;
        ultimo.tolower_argomento = c;
        ultimo.tolower_risultato = risultato;
        cambiato();
    }
    return risultato;
}

void scrivi_uscita_seguita(const char* dati, std::size_t quanti)
{
    scrivi_uscita_vera(dati, quanti);
    if (risposta_prossima && !a_passi && ultimo.attesa != risposta) {
        ultimo.attesa = risposta;
        cambiato();
    }
}

void pulisci_schermo_seguito()
{
    // The answer has been read: a run stepped through stops here, with the
    // question written and nothing after it.
    if (risposta_prossima) {
        risposta_prossima = false;
        if (a_passi)
            arrivo(risposta);
        else
            ++ultimo.passi;
    }
    pulisci_schermo_vero();
    ++ultimo.schermi;
    if (ultimo.chi == 2 && ultimo.finito)
        ultimo.in_giro = 0;
    ultimo.attesa = nessuna;
    cambiato();
}
