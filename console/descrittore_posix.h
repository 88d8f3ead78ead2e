#pragma once

// Reading and writing a descriptor that whoever started the program may have
// left non-blocking: an interrupted call is made again, and "not ready yet" is
// waited out, so nothing is lost and nothing is taken for the end.

#include <sys/types.h>

#include <cstddef>

// Reads up to quanti bytes, waiting as long as it takes: how many were read,
// 0 once the input has ended, -1 on a failure (errno says which).
ssize_t leggi_descrittore(int fd, void* dati, std::size_t quanti);

// Writes some of the bytes, waiting until the descriptor takes them: how many
// were written, -1 on a failure (errno says which).
ssize_t scrivi_descrittore(int fd, const void* dati, std::size_t quanti);

// Waits until fd has input, for at most attesa_ms milliseconds (-1: as long as
// it takes); an interrupted wait starts again. Whether it has.
bool attendi_ingresso(int fd, int attesa_ms);
