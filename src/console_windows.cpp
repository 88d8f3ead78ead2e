#include <cstdlib>
#include <iostream>

#include "console.h"

// The command interpreter writes straight to the console, so text still
// buffered in std::cout must get there first.

void pulisci_schermo()
{
    std::cout.flush();
    std::system("cls");
}

void attendi_tasto()
{
    std::cout.flush();
    std::system("pause");
}
