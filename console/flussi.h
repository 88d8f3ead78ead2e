#pragma once

// The standard streams, alike on both platforms (flussi.cpp). They run on
// buffers of the program's own: output is written when its buffer is full or
// when the program is about to wait for input, so a prompt is always out
// before the program waits for its answer, and a scripted run costs few system
// calls. A static object in flussi.cpp puts them on std::cin and std::cout
// before main runs, and takes them off after it returns: switched any later, a
// stream's old buffer could keep input already read.

// Queues a byte that was read from standard input by someone other than
// std::cin (the key reader, which had to look one byte past a key) after the
// input std::cin has already buffered: it was typed after all of that.
void accoda_in_ingresso(char byte);

// The console effects where a stream is redirected and there is no console to
// act on: each platform leaves the same bytes, and a pause reads nothing.
inline constexpr char messaggio_pausa[] = "Premere un tasto per continuare . . . ";
// A cleared screen in a file or a pipe: a form feed.
void pulisci_ridiretto();
// A pause that does not wait: the message, and the line the key would end.
void pausa_ridiretta();
