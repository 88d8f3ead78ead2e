// A table of words that lives in main is filled from the keyboard by one
// routine and listed by another; each receives the table as an argument.

#include <algorithm>
#include <cctype>
#include <iostream>
#include <iterator>

// The console effects come from the layer in console/ (console.h), which also
// puts buffers of its own under std::cin and std::cout before main runs.
#include "console.h"
#include "lettura.h"

bool chiedi_numero(int& numero);
// The table arrives as a pointer to its first row; the row width, 30, is part of
// the parameter type, so voci[i] is row i, 30 bytes further on for each i.
void carica(char voci[][30], int numero);
void visualizza(const char voci[][30], int numero);

int main()
{
    char voci[5][30] = {};
    int numero = 0;
    char risposta = 'n';

    do {
        if (!chiedi_numero(numero))
            break;
        // The routines trust the count, so it must not reach past the table.
        numero = std::min(numero, static_cast<int>(std::size(voci)));
        carica(voci, numero);
        std::cout << "\n\n";
        attendi_tasto();
        visualizza(voci, numero);
        std::cout << "\n\n\tVuoi riprovare ? < s / n >";
        if (!(std::cin >> risposta))
            break;
        risposta = static_cast<char>(std::tolower(static_cast<unsigned char>(risposta)));
    } while (risposta == 's');

    pulisci_schermo();
    std::cout << "\n\n\t\t\tProgramma terminato\n\n\n\n";
    std::cout << "\t\tPelgarto Demorsio 3 AS INF 6-2-'10\n\n\n";
    std::cout << "\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t";
    attendi_tasto();
    return 0;
}

void carica(char voci[][30], int numero)
{
    pulisci_schermo();
    std::cout << "\n\n\t\t Inserimento dati \n\n";
    for (int i = 0; i < numero; i++) {
        std::cout << "\n\t Inserisci il " << i + 1 << " dato : ";
        // Not std::cin >> voci[i]: that takes a word of any length and writes
        // past the row's 30 bytes, over the next row or out of the table.
        // leggi_parola keeps the whole letters that fit and drops the rest.
        leggi_parola(std::cin, voci[i]);
    }
}

void visualizza(const char voci[][30], int numero)
{
    pulisci_schermo();
    std::cout << "\n\n\t\tVisualizzazione dati \n\n";
    for (int i = 0; i < numero; i++)
        std::cout << "\n\t dato " << i + 1 << " : " << voci[i];
}

// Shows the title and asks for the count until one is typed; false once the
// input has ended.
bool chiedi_numero(int& numero)
{
    for (;;) {
        pulisci_schermo();
        std::cout
            << "\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t";
        std::cout << "Digita il nunmero delle voci che vuoi inserire : ";
        switch (leggi_numero(std::cin, numero)) {
        case Esito::letto:
            return true;
        case Esito::finito:
            return false;
        case Esito::scartato:
            break;
        }
    }
}
