#pragma once

// Come l'esercizio legge dalla tastiera un numero e una parola.

#include <bitset>
#include <cstddef>
#include <iosfwd>

// Come e' finita la lettura di un numero.
enum class Esito {
    letto,     // e' stato letto un numero
    scartato,  // non era un numero: il resto della riga di input e' stato scartato
    finito,    // l'input e' finito
};

// Legge un numero intero scritto in decimale. Un numero fuori dai limiti di
// int diventa INT_MAX o INT_MIN. Quello che segue le cifre resta nell'input.
Esito leggi_numero(std::istream& in, int& numero);

// Come i byte dell'input formano i caratteri (lettere, cifre, simboli). Una
// lettera accentata puo' occupare piu' di un byte. Quando una parola viene
// tagliata per stare nella sua riga della tabella, il taglio non deve cadere
// dentro un carattere: la riga terrebbe solo i primi byte del carattere, e
// sullo schermo comparirebbe un simbolo strano.
struct Codifica {
    enum class Tipo {
        utf8,          // un carattere occupa da 1 a 4 byte; i byte 10xxxxxx lo continuano
        byte_singolo,  // ogni byte e' un carattere (tabelle codici 437, 850, 1252...)
        byte_doppio,   // un byte iniziale e il byte che lo segue sono un carattere (932, 936...)
    };
    Tipo tipo = Tipo::utf8;
    std::bitset<256> iniziali;  // con byte_doppio: i byte che cominciano un carattere di due byte
};

// Un byte 10xxxxxx continua un carattere UTF-8: non ne comincia mai uno.
inline bool continuazione_utf8(unsigned char ottetto)
{
    return (ottetto & 0xC0) == 0x80;
}

// Quanti byte annuncia il primo byte di un carattere UTF-8: 2, 3 o 4. Ogni
// altro byte (un carattere ASCII, un byte di continuazione spaiato, un byte che
// in UTF-8 non apre nessun carattere: C0, C1, da F5 a FF) e' un carattere di
// un byte solo. La pagina del browser ne ha una copia in JavaScript
// (console/web/lettere.js): un test controlla che diano lo stesso risultato
// per ogni byte.
inline int byte_annunciati(unsigned char primo)
{
    if (primo >= 0xC2 && primo <= 0xDF)
        return 2;
    if (primo >= 0xE0 && primo <= 0xEF)
        return 3;
    if (primo >= 0xF0 && primo <= 0xF4)
        return 4;
    return 1;
}

// La codifica dell'input, fornita dal codice della cartella console/. Per un
// file, una pipe, un terminale POSIX e la pagina del browser il programma
// assume UTF-8; una console di Windows fornisce la sua tabella codici di input.
const Codifica& codifica_ingresso();

// Salta spazi, tab e a capo, poi legge una parola (fino al prossimo spazio, tab
// o a capo) nella riga, lunga dimensione byte, e la chiude con il NUL. Di una
// parola piu' lunga restano i caratteri interi che stanno prima del NUL
// (codifica dice come i byte formano i caratteri; un byte che non fa parte di
// nessun carattere conta come carattere a se'); il resto della parola viene
// scartato. Se l'input e' finito e non c'e' nessuna parola, la riga non viene
// toccata.
void leggi_parola(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica);

// La stessa cosa per una riga della tabella. La dimensione N non si passa:
// il compilatore la ricava dal tipo della riga, char[larghezza], cioe' dalla
// larghezza scritta nel tipo del parametro di carica.
template <std::size_t N>
void leggi_parola(std::istream& in, char (&riga)[N], const Codifica& codifica = codifica_ingresso())
{
    leggi_parola(in, riga, N, codifica);
}
