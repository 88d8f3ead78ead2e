# The Windows build, cross-compiled with mingw-w64 from this same source tree
# into VOCI_WINDOWS_DIR, for the tests and packages that need voci.exe.

include(ExternalProject)
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix REQUIRED)

set(VOCI_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(voci_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${VOCI_WINDOWS_DIR}
  CMAKE_ARGS
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_TESTING=OFF
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VOCI_WINDOWS_DIR}/voci.exe)
