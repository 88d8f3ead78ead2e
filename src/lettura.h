#pragma once

// How the exercise reads a count and a word from the keyboard.

#include <bitset>
#include <cstddef>
#include <iosfwd>

// How a count read ended.
enum class Esito {
    letto,     // a count was read
    scartato,  // not a number: the rest of its line was dropped
    finito,    // the input has ended
};

// Reads a decimal count. A number beyond the range of int becomes INT_MAX or
// INT_MIN; anything after the digits stays in the input.
Esito leggi_numero(std::istream& in, int& numero);

// How the bytes typed make up letters. A word cut to fit its row must not end
// in the first bytes of a letter: the row would hold a broken letter, and the
// cut would throw away bytes that belonged to whole letters.
struct Codifica {
    enum class Tipo {
        utf8,          // a letter is 1 to 4 bytes; bytes 10xxxxxx continue one
        byte_singolo,  // every byte is a letter (code pages 437, 850, 1252...)
        byte_doppio,   // a lead byte and the byte after it are one letter (932, 936...)
    };
    Tipo tipo = Tipo::utf8;
    std::bitset<256> iniziali;  // with byte_doppio: the bytes that start a two-byte letter
};

// A byte 10xxxxxx continues a UTF-8 letter; it never starts one.
inline bool continuazione_utf8(unsigned char ottetto)
{
    return (ottetto & 0xC0) == 0x80;
}

// The encoding of standard input, which only the platform knows: the console
// layer (console/) tells it. A file, a pipe and a POSIX terminal give UTF-8; a
// Windows console gives its input code page.
const Codifica& codifica_ingresso();

// Reads one white-space-delimited word into the row of dimensione bytes,
// NUL-terminated. A longer word keeps the whole letters that fit before the
// NUL, as codifica makes letters of bytes, and the rest of it is dropped. When
// no word is left, the row is not touched.
void leggi_parola(std::istream& in, char* riga, std::size_t dimensione, const Codifica& codifica);

// The same for a row of the caller's table, whose size its type tells.
template <std::size_t N>
void leggi_parola(std::istream& in, char (&riga)[N], const Codifica& codifica = codifica_ingresso())
{
    leggi_parola(in, riga, N, codifica);
}
