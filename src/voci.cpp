// The exercise: a table of words that lives in main is filled from the
// keyboard by one routine, carica, and listed by another, visualizza. Neither
// routine owns the table: main lends it to each of them as an argument.

#include <algorithm>
#include <cctype>
#include <iostream>

#include "console.h"  // pulisci_schermo and attendi_tasto, from the console layer in console/
#include "lettura.h"  // leggi_numero and leggi_parola: how a count and a word are read

// The table's size, each number written once. A routine receives the table as
// a pointer to its first row, and the row width is part of that pointer's
// type, char voci[][larghezza]: that is how voci[i] finds row i, larghezza
// bytes further on for each i. The number of rows is not part of it; the
// count travels beside the table, and the caller keeps it within the rows.
constexpr int righe = 5;
constexpr int larghezza = 30;

void carica(char voci[][larghezza], int numero);
void visualizza(const char voci[][larghezza], int numero);

int main()
{
    char voci[righe][larghezza] = {};
    int numero = 0;
    char risposta = 'n';

    do {
        Esito conteggio;
        do {  // the title again until a number is typed
            pulisci_schermo();
            std::cout
                << "\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t";
            std::cout << "Digita il nunmero delle voci che vuoi inserire : ";
            conteggio = leggi_numero(std::cin, numero);
        } while (conteggio == Esito::scartato);
        if (conteggio == Esito::finito)
            break;
        // The routines trust the count, so it must not reach past the table.
        numero = std::min(numero, righe);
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

void carica(char voci[][larghezza], int numero)
{
    pulisci_schermo();
    std::cout << "\n\n\t\t Inserimento dati \n\n";
    for (int i = 0; i < numero; i++) {
        std::cout << "\n\t Inserisci il " << i + 1 << " dato : ";
        // Not std::cin >> voci[i]: that takes a word of any length and writes
        // past the end of the row, over the next row or out of the table.
        // leggi_parola keeps the whole letters that fit and drops the rest.
        leggi_parola(std::cin, voci[i]);
    }
}

void visualizza(const char voci[][larghezza], int numero)
{
    pulisci_schermo();
    std::cout << "\n\n\t\tVisualizzazione dati \n\n";
    for (int i = 0; i < numero; i++)
        std::cout << "\n\t dato " << i + 1 << " : " << voci[i];
}
