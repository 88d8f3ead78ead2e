// At a console, Windows delivers the letters typed in the console's input code
// page (437 or 850 in a Western lab, 932 in Japan), not in UTF-8; a file or a
// pipe holds whatever its writer chose, which today is UTF-8.

#include <windows.h>

#include "lettura.h"
#include "sistema.h"

namespace {

// The console's code page when the program started, if it is one Windows
// knows; UTF-8 otherwise and for redirected input.
UINT pagina_di_partenza()
{
    if (!ingresso_da_tastiera())
        return CP_UTF8;
    const UINT pagina = ::GetConsoleCP();
    CPINFO informazioni = {};
    return ::GetCPInfo(pagina, &informazioni) != 0 ? pagina : CP_UTF8;
}

Codifica della_pagina(UINT pagina)
{
    Codifica codifica;
    CPINFO informazioni = {};
    if (pagina == CP_UTF8 || ::GetCPInfo(pagina, &informazioni) == 0)
        return codifica;
    // Any other code page is cut at the row's last byte: a rare one of longer
    // letters may then lose half a letter, never a whole one.
    codifica.tipo = Codifica::Tipo::byte_singolo;
    if (informazioni.MaxCharSize == 2) {
        codifica.tipo = Codifica::Tipo::byte_doppio;
        for (unsigned valore = 0; valore < codifica.iniziali.size(); ++valore)
            codifica.iniziali[valore] = ::IsDBCSLeadByteEx(pagina, static_cast<BYTE>(valore)) != 0;
    }
    return codifica;
}

}  // namespace

// Decided once, like the console detection: the code page is the one the
// console had when the program started.
unsigned pagina_ingresso()
{
    static const UINT pagina = pagina_di_partenza();
    return pagina;
}

const Codifica& codifica_ingresso()
{
    static const Codifica codifica = della_pagina(pagina_ingresso());
    return codifica;
}
