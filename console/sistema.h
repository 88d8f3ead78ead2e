#pragma once

// Standard input and output, read and written the way each platform does it
// (posix/sistema.cpp, windows/sistema.cpp, web/sistema.cpp). A failure ends
// the program: the terminal goes back as it was found, one line on standard
// error names the stream and the error, and the exit status is 1.

#include <cstddef>

// Reads up to quanti bytes from standard input, waiting as long as it takes;
// 0 once the input has ended.
std::size_t leggi_ingresso(char* dati, std::size_t quanti);

// Writes every byte to standard output.
void scrivi_uscita(const char* dati, std::size_t quanti);

// Whether standard input is a keyboard (a terminal, a Windows console) rather
// than a file or a pipe; decided at start.
bool ingresso_da_tastiera();

// Ends the program for the failure in errno on the named stream.
[[noreturn]] void termina_per_errore(const char* flusso);

#ifdef _WIN32
// Whether standard output is a console rather than a file, a pipe or the NUL
// device; decided at start.
bool uscita_su_console();

// The code page of the letters standard input gives: at a console, its input
// code page, read at start; from a file or a pipe, UTF-8 (UTF-16 is read
// converted to it).
unsigned pagina_ingresso();
#else
#include <sys/types.h>

// The same on any descriptor, for the key reader, which reads the terminal a
// byte at a time. A descriptor that whoever started the program left
// non-blocking is waited on, and an interrupted call is made again, so nothing
// is lost and nothing is taken for the end.

// Reads up to quanti bytes, waiting as long as it takes: how many were read,
// 0 once the input has ended, -1 on a failure of the read or of the wait
// (errno says which).
ssize_t leggi_descrittore(int fd, void* dati, std::size_t quanti);

// Waits until fd has input, for at most attesa_ms milliseconds (-1: as long as
// it takes): 1 once it has, 0 if none came within the wait, -1 when the wait
// failed (errno says why).
int attendi_ingresso(int fd, int attesa_ms);
#endif
