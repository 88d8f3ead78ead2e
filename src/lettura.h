#pragma once

#include <iosfwd>

#include "codifica.h"

// How a count read ended.
enum class Esito {
    letto,     // a count was read
    scartato,  // not a number: the rest of its line was dropped
    finito,    // the input has ended
};

// Reads a decimal count. A number beyond the range of int becomes INT_MAX or
// INT_MIN; anything after the digits stays in the input.
Esito leggi_numero(std::istream& in, int& numero);

// Reads one white-space-delimited word into riga, NUL-terminated. A longer word
// keeps the whole letters that fit in 29 bytes, as codifica makes letters of
// bytes, and the rest of it is dropped. When no word is left, riga is not
// touched.
void leggi_parola(std::istream& in, char (&riga)[30], const Codifica& codifica = codifica_ingresso());
