// POSIX terminals and files: UTF-8, whatever the locale says.

#include "lettura.h"

const Codifica& codifica_ingresso()
{
    static const Codifica utf8;
    return utf8;
}
