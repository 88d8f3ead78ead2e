#pragma once

// The standard streams run on buffers of the program's own: output is written
// when its buffer is full or when the program is about to wait for input, so a
// prompt is always out before the program waits for its answer, and a scripted
// run costs few system calls. They are put on std::cin and std::cout before
// main runs, and taken off after it returns (flussi.cpp).

// Queues a byte that was read from standard input by someone other than
// std::cin (the key reader, which had to look one byte past a key) after the
// input std::cin has already buffered: it was typed after all of that.
void accoda_in_ingresso(char byte);
