# The Windows build, cross-compiled with mingw-w64 from this same source tree
# into VOCI_WINDOWS_DIR, for the tests and packages that need voci.exe. The
# wine and package presets point it at the windows preset's own folder, so that
# one build of voci.exe serves all three: made there if it is not yet, brought
# up to date if the sources changed, left alone otherwise.

include(ExternalProject)

set(VOCI_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows CACHE PATH "The build folder of voci.exe")
set(voci_windows_arguments
  -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# The zip holds the browser page where this build asks for it; a build that
# does not (wine's) leaves the folder's own setting alone.
if(VOCI_WEB)
  list(APPEND voci_windows_arguments -DVOCI_WEB=ON)
endif()
# Configured at every build, not once: the folder may have been made, or
# removed, by the windows preset since. On a folder that is up to date that
# changes nothing, and the build after it has nothing to do.
ExternalProject_Add(voci_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${VOCI_WINDOWS_DIR}
  CONFIGURE_COMMAND ""
  BUILD_COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${VOCI_WINDOWS_DIR} -G ${CMAKE_GENERATOR}
                ${voci_windows_arguments}
        COMMAND ${CMAKE_COMMAND} --build ${VOCI_WINDOWS_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VOCI_WINDOWS_DIR}/voci.exe)
