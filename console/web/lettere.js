// How many bytes the first byte of a UTF-8 letter announces: 2, 3 or 4. Any
// other byte (ASCII, a continuation byte, C0, C1, F5 to FF, which start no
// letter) is a letter of one byte. The same rule as byte_annunciati in
// src/lettura.h, which the page cannot include: a test holds the two equal
// for every byte.
'use strict';

function byteAnnunciati(primo) {
  if (primo >= 0xc2 && primo <= 0xdf) return 2;
  if (primo >= 0xe0 && primo <= 0xef) return 3;
  if (primo >= 0xf0 && primo <= 0xf4) return 4;
  return 1;
}
