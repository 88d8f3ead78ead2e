# The packages a teacher hands out, as the package preset's package steps
# make them, unpacked without root, run and checked with lintian; and the
# manual page they carry.

voci_need(package_tests "the packages' tests" x86_64-w64-mingw32-g++-posix gzip dpkg-deb dpkg-shlibdeps man lexgrog
  lintian dpkg-parsechangelog sh)
if(NOT package_tests)
  return()
endif()
include(${PROJECT_SOURCE_DIR}/cmake/windows_build.cmake)
set(MAN ${VOCI_TOOL_man})
set(LEXGROG ${VOCI_TOOL_lexgrog})

# The package steps come before the tests in the package workflow: the tests
# check the very packages it hands out, made once.
add_test(NAME packages_unpack_and_run
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}
          ${VOCI_WINDOWS_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/transcripts/main_path ${PROJECT_VERSION}
          "${VOCI_PACKAGE_MAINTAINER}")
set_tests_properties(packages_unpack_and_run PROPERTIES TIMEOUT 300)

# A Maintainer other than the default, set at configure, reaches the .deb's
# control file: the program built and packaged again in a scratch folder.
add_test(NAME deb_maintainer_is_the_configured_one COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/maintainer_test.sh
  ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR} ${CMAKE_GENERATOR} ${CMAKE_MAKE_PROGRAM}
  ${CMAKE_CXX_COMPILER})
set_tests_properties(deb_maintainer_is_the_configured_one PROPERTIES TIMEOUT 300)

# man's warnings are groff's -ww; lexgrog must find the page's NAME line.
add_test(NAME manual_page_renders_without_warnings COMMAND sh -c
  "out=$(MANWIDTH=80 \"$0\" --warnings -l \"$2\" 2>&1 >/dev/null) && test -z \"$out\" && \"$1\" \"$2\" | grep -q 'voci - '"
  ${MAN} ${LEXGROG} ${PROJECT_SOURCE_DIR}/doc/voci.1)

# Built for Windows inside another project and asked to install, voci keeps to
# a folder of its own; the same test without a toolchain runs in the test preset.
add_test(NAME windows_subproject_keeps_the_parents_files COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DBINARY_DIR=${CMAKE_CURRENT_BINARY_DIR}/subproject_windows -DGENERATOR=${CMAKE_GENERATOR}
  -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake -P ${CMAKE_CURRENT_SOURCE_DIR}/subproject_test.cmake)
