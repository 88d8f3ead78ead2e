# x86_64-macos with Zig's C++ compiler: cmake/zig.cmake.
set(VOCI_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
