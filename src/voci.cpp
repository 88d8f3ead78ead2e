// L'esercizio: una tabella di parole e' dichiarata nel main. Una funzione,
// carica, la riempie con le parole digitate da tastiera; un'altra,
// visualizza, la mostra. La tabella appartiene al main, che la passa a
// ciascuna delle due funzioni come argomento.

#include <algorithm>
#include <cctype>
#include <iostream>

#include "console.h"  // pulisci_schermo e attendi_tasto, dalla cartella console/
#include "lettura.h"  // leggi_numero e leggi_parola: come si leggono un numero e una parola

// Le dimensioni della tabella. Ogni numero e' scritto una volta sola, qui:
// per cambiarle basta cambiare queste due costanti.
// Una funzione riceve la tabella come puntatore alla sua prima riga: nel
// parametro, char voci[][larghezza] vuol dire char (*voci)[larghezza]. Per
// trovare la riga i la funzione deve sapere quanti byte occupa ogni riga: la
// riga i comincia i * larghezza byte dopo la prima. Per questo la larghezza
// fa parte del tipo del parametro, e il compilatore la conosce.
// Il numero delle righe invece non serve a questo calcolo e non fa parte del
// tipo: la funzione riceve a parte il conteggio, e chi la chiama deve tenerlo
// entro le righe. Anche scrivendo char voci[righe][larghezza] nel parametro,
// il numero delle righe viene ignorato: il compilatore non controlla quante
// righe ha la tabella passata.
constexpr int righe = 5;
constexpr int larghezza = 30;

void carica(char voci[][larghezza], int numero);
void visualizza(const char voci[][larghezza], int numero);

int main()
{
    // = {} mette a zero tutta la tabella: ogni riga parte vuota. Senza, una
    // riga mai riempita (se l'input finisce prima) mostrerebbe byte a caso.
    char voci[righe][larghezza] = {};
    int numero = 0;
    char risposta = 'n';

    do {
        Esito conteggio;
        // Il titolo torna finche' non si scrive un numero: leggi_numero scarta
        // la riga di input che non comincia con un numero (lettura.cpp spiega
        // perche').
        do {
            pulisci_schermo();
            std::cout
                << "\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t";
            std::cout << "Digita il nunmero delle voci che vuoi inserire : ";
            conteggio = leggi_numero(std::cin, numero);
        } while (conteggio == Esito::scartato);
        if (conteggio == Esito::finito)  // l'input e' finito: schermata finale
            break;
        // carica e visualizza non controllano il conteggio. Con un numero piu'
        // grande delle righe scriverebbero e leggerebbero fuori dalla tabella.
        // Per questo, prima di chiamarle, numero viene limitato a righe.
        numero = std::min(numero, righe);
        carica(voci, numero);
        std::cout << "\n\n";
        attendi_tasto();
        visualizza(voci, numero);
        std::cout << "\n\n\tVuoi riprovare ? < s / n >";
        if (!(std::cin >> risposta))  // l'input e' finito: schermata finale
            break;
        // tolower vuole il valore di un unsigned char. Dove char ha il segno,
        // come con g++ e con MSVC su un PC, una lettera accentata e' un numero
        // negativo, e passarlo cosi' a tolower e' un errore (comportamento
        // indefinito): per questo prima si converte.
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
        // Qui non si usa std::cin >> voci[i]. In C++17 quella lettura non sa
        // quanto e' lunga la riga della tabella: una parola troppo lunga scrive
        // oltre la fine della riga, sopra la riga seguente o fuori dalla
        // tabella. (Da C++20 si ferma alla fine della riga, ma il resto della
        // parola diventa la voce seguente, e una lettera accentata puo' restare
        // tagliata a meta'.) leggi_parola tiene i caratteri interi che ci
        // stanno e scarta il resto.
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
