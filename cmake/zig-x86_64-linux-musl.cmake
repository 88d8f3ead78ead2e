# x86_64-linux-musl with Zig's C++ compiler: cmake/zig.cmake.
set(VOCI_ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
# One file that runs on any x86-64 Linux, whatever its C library.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
