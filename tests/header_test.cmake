# Checks that FILE begins with the bytes HEADER (in hexadecimal).
string(LENGTH ${HEADER} digits)
math(EXPR bytes "${digits} / 2")
file(READ ${FILE} found LIMIT ${bytes} HEX)
if(NOT found STREQUAL HEADER)
  message(FATAL_ERROR "${FILE} begins with ${found}, not ${HEADER}")
endif()
message(STATUS "${FILE} begins with ${HEADER}")
