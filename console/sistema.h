#pragma once

// The standard streams' descriptors, read and written the way each platform
// does it. A failure ends the program: the terminal goes back as it was found,
// one line on standard error names the stream and the error, and the exit
// status is 1.

#include <cstddef>

// Reads up to quanti bytes from standard input, waiting as long as it takes;
// 0 once the input has ended.
std::size_t leggi_ingresso(char* dati, std::size_t quanti);

// Writes every byte to standard output.
void scrivi_uscita(const char* dati, std::size_t quanti);

// Ends the program for the failure in errno on the named stream.
[[noreturn]] void termina_per_errore(const char* flusso);
