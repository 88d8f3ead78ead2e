#pragma once

// The standard streams run on buffers of the program's own: output is written
// when its buffer is full or when the program is about to wait for input, so a
// prompt is always out before the program waits for its answer, and a scripted
// run costs few system calls.

// Puts back, ahead of the input still to be read, a byte that was taken from
// standard input but belongs to the next read.
void rimetti_in_ingresso(char byte);
