#pragma once

// How the bytes typed make up letters. A word cut to fit its row must not end
// in the first bytes of a letter: the row would hold a broken letter, and the
// cut would throw away bytes that belonged to whole letters.

#include <bitset>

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

// The encoding of standard input, decided once at start. At a Windows console
// it is the console's input code page; a file, a pipe and a POSIX terminal
// give UTF-8, as current editors and terminals write it.
const Codifica& codifica_ingresso();
